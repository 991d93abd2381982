// The sales screen in Chromium on a shop of 100,000 products in 200
// categories: scan to line drawn, keystroke to suggestions drawn (the 120 ms
// debounce taken off), one quantity change in a 100-line cart to totals
// drawn, and the tiles of "all". Prints figures; never fails on time.
import type { Page } from "playwright-core";
import { makeApi } from "../web/src/api";
import { openDatabase, runMigrations } from "../web/src/core/db";
import { setupFirstManager } from "../web/src/services/users";
import { buildPages, launchChromium, startPreview } from "../e2e/lib/preview";
import { storeBrowserDatabase } from "../e2e/lib/shop_fixture";
import { NAME_WORDS_SQL } from "./lib/bench_shop";
import { printFigures } from "./lib/timing";

const PRODUCTS = 100_000;
const CATEGORIES = 200;
const USER = { username: "bench", password: "bench-pass-1", display_name: "Bench" };
const DEBOUNCE_MS = 120;

const figures = (label: string, times: number[]) => printFigures(label, times, 52, 1);

async function shopImage(): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const manager = await setupFirstManager(db, clock, { ...USER, shopName: "Bench" });
  await db.tx(async (q) => {
    await q.exec(`
      ${NAME_WORDS_SQL}
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${CATEGORIES})
      INSERT INTO categories (name, name_ar) SELECT printf('Category %03d', i), printf('فئة %03d', i) FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PRODUCTS})
      INSERT INTO products (sku, barcode, name, name_ar, category_id, unit, price_sell, price_cost, vat_rate, stock_qty)
      SELECT printf('P%06d', i), printf('629%010d', i), a.w || ' ' || b.w || ' ' || i, a.ar || ' ' || b.ar || ' ' || i,
             1 + i % ${CATEGORIES}, 'pcs', 100 + (i % 5000), 80, 500, 100000
      FROM n JOIN words a ON a.n = i % 16 JOIN words b ON b.n = (i / 16) % 16;
      INSERT INTO sequences (name, value) VALUES ('sku', ${PRODUCTS});
      DROP TABLE words;
    `);
  });
  await makeApi(db, manager, clock).saveSettings({ require_shift: false, low_stock_alert: false });
  const image = await db.snapshot();
  await db.close();
  return image;
}

/** In the page: runs `act`, waits for `done` to hold after a DOM change, then for the next frame; the time taken. */
// (__name: the helper tsx wraps around named functions passed to the page.)
const IN_PAGE = `
window.__name = (f) => f;
window.__measure = (act, done) => new Promise((resolve) => {
  const start = performance.now();
  const finish = () => requestAnimationFrame(() => resolve(performance.now() - start));
  const observer = new MutationObserver(() => { if (done()) { observer.disconnect(); finish(); } });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  act();
  if (done()) { observer.disconnect(); finish(); }
});
window.__type = (el, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, value);
  el.dispatchEvent(new Event("input", { bubbles: true }));
};
`;

async function main(): Promise<void> {
  const seedStart = performance.now();
  const [outDir, image] = await Promise.all([Promise.resolve(buildPages()), shopImage()]);
  console.log(`built the pages and seeded ${PRODUCTS} products in ${CATEGORIES} categories in ${((performance.now() - seedStart) / 1000).toFixed(1)} s (image ${(image.length / 1e6).toFixed(1)} MB)`);
  const preview = await startPreview(outDir);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(`${preview.url}/favicon.png`);
    await page.evaluate(() => {
      localStorage.setItem("qantel.lang", "en");
      localStorage.setItem("qantel.help", "0");
    });
    await storeBrowserDatabase(page, image);
    await page.goto(preview.url);
    await page.locator("input[name=username]").fill(USER.username, { timeout: 120_000 });
    await page.locator("input[name=password]").fill(USER.password);
    await page.locator("button[type=submit]").click();
    await page.locator(".sidebar").waitFor({ timeout: 60_000 });
    await page.locator(".nav-item[data-screen=pos]").click();
    await page.getByRole("combobox").waitFor();
    await page.evaluate(IN_PAGE);
    await measureAll(page);
  } finally {
    await browser.close();
    await preview.stop();
  }
}

async function measureAll(page: Page): Promise<void> {
  // Enter on a barcode to its line drawn; 100 products, so the cart ends with 100 lines.
  const scans: number[] = [];
  for (let i = 1; i <= 100; i++) {
    const code = `629${String(i * 997).padStart(10, "0")}`;
    scans.push(
      await page.evaluate(
        (code) => {
          const box = document.querySelector<HTMLInputElement>("input[role=combobox]")!;
          const rows = () => document.querySelectorAll(".cart-line").length;
          const before = rows();
          (window as any).__type(box, code);
          return (window as any).__measure(
            () => box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
            () => rows() > before,
          );
        },
        code,
      ),
    );
  }
  figures("scan (Enter) to the line drawn", scans.slice(5));

  // One quantity change in the 100-line cart to the totals drawn.
  const changes: number[] = [];
  for (let i = 0; i < 60; i++) {
    changes.push(
      await page.evaluate((i) => {
        const plus = document.querySelectorAll<HTMLButtonElement>(".cart-line .qty-step")[2 * (i % 100) + 1];
        const total = () => document.querySelector("[data-testid=cart-total]")!.textContent;
        const before = total();
        return (window as any).__measure(() => plus.click(), () => total() !== before);
      }, i),
    );
  }
  figures("quantity + in a 100-line cart to the totals drawn", changes.slice(5));

  // A keystroke to the suggestions drawn, less the debounce.
  const words = ["Mi", "Br", "Ri", "Te", "Co", "Su", "Wa", "Ju", "So", "Ca", "Ch", "Da", "Oi", "Sa", "Ho", "Fl", "حل", "خب", "شا", "قه"];
  const typing: number[] = [];
  for (let i = 0; i < 60; i++) {
    await page.evaluate(() => (window as any).__type(document.querySelector("input[role=combobox]"), ""));
    await page.waitForTimeout(DEBOUNCE_MS + 30);
    typing.push(
      (await page.evaluate((word) => {
        const box = document.querySelector<HTMLInputElement>("input[role=combobox]")!;
        return (window as any).__measure(
          () => (window as any).__type(box, word),
          () => (document.querySelector("[role=listbox]")?.children.length ?? 0) > 0,
        );
      }, words[i % words.length])) - DEBOUNCE_MS,
    );
  }
  figures("keystroke to the suggestions drawn (debounce off)", typing.slice(5));
  await page.evaluate(() => (window as any).__type(document.querySelector("input[role=combobox]"), ""));

  // The tiles of "all" (300 products), coming from a category chip.
  const tiles: number[] = [];
  const firstOfAll = await page.evaluate(() => document.querySelector(".tiles:not([hidden]) .tile")!.textContent ?? "");
  for (let i = 0; i < 30; i++) {
    await page.locator(".chips .chip").nth(2 + (i % 50)).click();
    await page.waitForFunction(
      (first) => !document.querySelector(".tiles:not([hidden])[aria-busy]") && document.querySelector(".tiles:not([hidden]) .tile")?.textContent !== first,
      firstOfAll,
    );
    tiles.push(
      await page.evaluate((first) => {
        const all = document.querySelector<HTMLButtonElement>(".chips .chip")!;
        const tiles = () => document.querySelectorAll(".tiles:not([hidden]) .tile");
        return (window as any).__measure(
          () => all.click(),
          () => tiles().length === 300 && tiles()[0].textContent === first,
        );
      }, firstOfAll),
    );
  }
  figures('tiles for "all" (300 tiles) drawn', tiles.slice(3));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
