// The sales screen where it runs: the real window (WebKitGTK in the test
// host, under a private 1366 × 768 display) beside Chromium, at 10,000 and
// 100,000 products in 200 categories. The same in-page probe
// (bench/lib/pos_probe.page.js) measures in both:
//   - a scanner's Enter to its line drawn, and its first key to the line drawn;
//   - a keystroke to its character drawn, and the search (after its 120 ms
//     debounce) to the suggestions drawn;
//   - "+" in a 100-line cart to the new total drawn;
//   - the 300 tiles of "All" drawn, coming back from a category.
// Prints figures; never fails on time.
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeApi } from "../web/src/api";
import { openDatabase, runMigrations } from "../web/src/core/db";
import { setupFirstManager } from "../web/src/services/users";
import { buildPages, launchChromium, startPreview } from "../e2e/lib/preview";
import { storeBrowserDatabase } from "../e2e/lib/shop_fixture";
import { openHostSession, openSalesScreenSteps, PAGE_HELPERS, reportingScript } from "../e2e/lib/host";
import { runUnderPrivateDisplay } from "./lib/display";
import { NAME_WORDS_SQL } from "./lib/bench_shop";
import { printFigures } from "./lib/timing";

const SIZES = (process.env.QANTEL_BENCH_SIZES ?? "10000,100000").split(",").map(Number);
const CATEGORIES = 200;
const USER = { username: "bench", password: "bench-pass-1", display_name: "Bench" };
const [SCREEN_W, SCREEN_H] = (process.env.QANTEL_SCREEN ?? "1366x768").split("x").map(Number);
const VIEWPORT = { width: SCREEN_W, height: SCREEN_H };
const SCANS = 100;
/**
 * The pause between a burst's keys. The probe's keys are dispatched by the
 * page, so a pause would measure the page's timers more than the screen:
 * they come back to back, and the first-key figure is the page's share of a
 * scan (a scanner adds its own few ms per key).
 */
const SCANNER_GAP_MS = 0;
const WORDS = ["Mi", "Br", "Ri", "Te", "Co", "Su", "Wa", "Ju", "So", "Ca", "Ch", "Da", "Oi", "Sa", "Ho", "Fl", "حل", "خب", "شا", "قه"];
const PROBE = readFileSync(new URL("./lib/pos_probe.page.js", import.meta.url), "utf8");

interface Figures {
  enter: number[];
  burst: number[];
  echo: number[];
  suggestions: number[];
  plus: number[];
  tiles: number[];
}

async function shopImage(products: number): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const manager = await setupFirstManager(db, clock, { ...USER, shopName: "Bench" });
  await db.tx(async (q) => {
    await q.exec(`
      ${NAME_WORDS_SQL}
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${CATEGORIES})
      INSERT INTO categories (name, name_ar) SELECT printf('Category %03d', i), printf('فئة %03d', i) FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${products})
      INSERT INTO products (sku, barcode, name, name_ar, category_id, unit, price_sell, price_cost, vat_rate, stock_qty)
      SELECT printf('P%06d', i), printf('629%010d', i), a.w || ' ' || b.w || ' ' || i, a.ar || ' ' || b.ar || ' ' || i,
             1 + i % ${CATEGORIES}, 'pcs', 100 + (i % 5000), 80, 500, 100000
      FROM n JOIN words a ON a.n = i % 16 JOIN words b ON b.n = (i / 16) % 16;
      INSERT INTO sequences (name, value) VALUES ('sku', ${products});
      DROP TABLE words;
    `);
  });
  await makeApi(db, manager, clock).saveSettings({ require_shift: false, low_stock_alert: false });
  const image = await db.snapshot();
  await db.close();
  return image;
}

/** 100 different products spread over the catalogue. */
const codes = (products: number) =>
  Array.from({ length: SCANS }, (_, i) => `629${String(((i * 7919) % products) + 1).padStart(10, "0")}`);

/** The probe's run inside a signed-in page on the sales screen (a function body; `probe` is defined). */
const RUN = (products: number) => `
  const tiles = await qantelPosProbe.allTiles(25);
  const scans = await qantelPosProbe.scans(${JSON.stringify(codes(products))}, ${SCANNER_GAP_MS});
  const plus = await qantelPosProbe.pluses(60);
  const words = ${JSON.stringify(Array.from({ length: 60 }, (_, i) => WORDS[i % WORDS.length]))};
  const keys = await qantelPosProbe.keystrokes(words);
  return {
    enter: scans.map((s) => s.enter), burst: scans.map((s) => s.burst),
    echo: keys.map((k) => k.echo), suggestions: keys.map((k) => k.suggestions), plus, tiles,
  };
`;

async function inChromium(url: string, image: Uint8Array, products: number): Promise<Figures> {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: VIEWPORT });
    await page.goto(`${url}/favicon.png`);
    await page.evaluate(() => {
      localStorage.setItem("qantel.lang", "en");
      localStorage.setItem("qantel.help", "0");
    });
    await storeBrowserDatabase(page, image);
    await page.goto(url);
    await page.locator("input[name=username]").fill(USER.username, { timeout: 120_000 });
    await page.locator("input[name=password]").fill(USER.password);
    await page.locator("button[type=submit]").click();
    await page.locator(".sidebar").waitFor({ timeout: 60_000 });
    await page.locator(".nav-item[data-screen=pos]").click();
    await page.getByRole("combobox").waitFor();
    await page.evaluate(PROBE);
    return (await page.evaluate(`(async () => { ${RUN(products)} })()`)) as Figures;
  } finally {
    await browser.close();
  }
}

async function inWindow(image: Uint8Array, products: number): Promise<Figures> {
  const folder = mkdtempSync(join(tmpdir(), "qantel-pos-bench-"));
  const seed = join(folder, "shop.db");
  writeFileSync(seed, image);
  const host = await openHostSession();
  try {
    const script = `localStorage.setItem("qantel.lang", "en"); localStorage.setItem("qantel.help", "0");
${PROBE}
${reportingScript(`
  ${PAGE_HELPERS}
  ${openSalesScreenSteps(USER)}
  await new Promise((r) => setTimeout(r, 1000));
  ${RUN(products)}
`)}`;
    const app = await host.launch({ script, env: { QANTEL_TEST_SEED_IMAGE: seed } });
    try {
      const report = await app.waitForReport((r) => "ok" in r, 600_000);
      if (!report.ok) throw new Error(report.error);
      return report.result as Figures;
    } catch (err) {
      console.error(app.stderr().slice(-4000));
      throw err;
    }
  } finally {
    await host.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

function print(products: number, engine: string, f: Figures): void {
  const line = (label: string, times: number[]) => printFigures(`  ${engine.padEnd(8)} ${label}`, times.slice(5), 62, 1);
  line("scan: Enter → line drawn", f.enter);
  line("scan: first key → line drawn (keys back to back)", f.burst);
  line("keystroke → character drawn", f.echo);
  line("search (after the debounce) → suggestions drawn", f.suggestions);
  line('"+" in a 100-line cart → total drawn', f.plus);
  line('"All" (300 tiles) drawn, from a category', f.tiles);
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname, [], { QANTEL_SCREEN: `${VIEWPORT.width}x${VIEWPORT.height}` }));
  const outDir = buildPages();
  const preview = await startPreview(outDir);
  try {
    for (const products of SIZES) {
      const image = await shopImage(products);
      console.log(`${products.toLocaleString("en")} products in ${CATEGORIES} categories (image ${(image.length / 1e6).toFixed(1)} MB), window ${VIEWPORT.width} × ${VIEWPORT.height}`);
      print(products, "WebKit", await inWindow(image, products));
      if (process.env.QANTEL_BENCH_WEBKIT_ONLY !== "1") print(products, "Chromium", await inChromium(preview.url, image, products));
    }
  } finally {
    await preview.stop();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
