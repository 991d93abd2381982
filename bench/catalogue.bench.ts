// The products screen's spreadsheet files in Chromium: exporting a catalogue
// of 50,000 products and importing 10,000 from a workbook, each from the
// button press to its end, and the longest single block of the page's main
// thread during the import. Prints figures only.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { openDatabase } from "../web/src/core/db";
import { productsExportSheet } from "../web/src/spreadsheet";
import { writeWorkbook } from "../web/src/spreadsheet/workbook_writer";
import { buildPages, launchChromium, startPreview } from "../e2e/lib/preview";
import { MANAGER, shopImage, storeBrowserDatabase } from "../e2e/lib/shop_fixture";
import { timed } from "./lib/timing";

const CATALOGUE = 50_000;
const IMPORTED = 10_000;

async function catalogueImage(): Promise<Uint8Array> {
  const db = await openDatabase({ data: await shopImage() });
  await db.run(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${CATALOGUE})
     INSERT INTO products (sku, barcode, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold)
     SELECT printf('B%06d', i), printf('629%010d', i), printf('Product %06d', i), printf('صنف %06d', i), 'pcs',
            100 + i % 9000, 80 + i % 7000, 500, (i % 50) * 1000, 5000 FROM n`,
  );
  const image = await db.snapshot();
  await db.close();
  return image;
}

async function importWorkbook(): Promise<Buffer> {
  const rows = Array.from({ length: IMPORTED }, (_, i) => ({
    sku: `N${String(i).padStart(6, "0")}`, barcode: `628${String(i).padStart(10, "0")}`, name: `New item ${i}`,
    name_ar: `صنف جديد ${i}`, unit: i % 3 ? "pcs" : "kg", price_sell: 450 + i, price_cost: 300, vat_rate: 500,
    stock_qty: 24000, low_stock_threshold: 6000,
  }));
  return Buffer.from(await writeWorkbook([productsExportSheet("Products", true, rows)]));
}

interface Watch {
  tasks: [number, number][];
  importEnd: number;
  gap: number;
  stop: () => void;
}

/**
 * Watches the main thread: long tasks as Chromium reports them, split at the
 * moment the progress overlay goes (the import's end; after it the screen
 * draws its reloaded list), and the largest gap between 10 ms ticks.
 */
async function startWatching(page: Page) {
  // tsx names functions with a helper the page lacks.
  await page.evaluate("globalThis.__name ??= (f) => f");
  await page.evaluate(() => {
    const w = { tasks: [], importEnd: Infinity, gap: 0, stop: () => {} } as Watch;
    (window as unknown as { __watch: Watch }).__watch = w;
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.tasks.push([entry.startTime, entry.duration]);
    });
    observer.observe({ type: "longtask" });
    let seen = false;
    const overlay = new MutationObserver(() => {
      const shown = document.querySelector(".busy-box") !== null;
      if (seen && !shown && w.importEnd === Infinity) w.importEnd = performance.now();
      seen ||= shown;
    });
    overlay.observe(document.body, { childList: true, subtree: true });
    let last = performance.now();
    const tick = setInterval(() => {
      const now = performance.now();
      w.gap = Math.max(w.gap, now - last - 10);
      last = now;
    }, 10);
    w.stop = () => {
      observer.disconnect();
      overlay.disconnect();
      clearInterval(tick);
    };
  });
}

async function stopWatching(page: Page): Promise<{ during: number; after: number; gap: number }> {
  return page.evaluate(() => {
    const w = (window as unknown as { __watch: Watch }).__watch;
    w.stop();
    const longest = (keep: (start: number) => boolean) => Math.max(0, ...w.tasks.filter(([start]) => keep(start)).map(([, d]) => d));
    return { during: longest((start) => start < w.importEnd), after: longest((start) => start >= w.importEnd), gap: w.gap };
  });
}

async function main(): Promise<void> {
  const [outDir, image, workbook] = await Promise.all([Promise.resolve(buildPages()), catalogueImage(), importWorkbook()]);
  const preview = await startPreview(outDir);
  const browser = await launchChromium();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1366, height: 860 }, locale: "en-GB" })).newPage();
    await page.goto(`${preview.url}/favicon.png`);
    await page.evaluate(() => localStorage.setItem("qantel.lang", "en"));
    await storeBrowserDatabase(page, image);
    await page.goto(preview.url);
    await page.locator("input[name=username]").fill(MANAGER.username);
    await page.locator("input[name=password]").fill(MANAGER.password);
    await page.locator("button[type=submit]").click();
    await page.locator(".nav-item[data-screen=products]").click();
    await page.locator(".list-capped").waitFor({ timeout: 60_000 });

    const [exportMs, download] = await timed(async () => {
      const waiting = page.waitForEvent("download", { timeout: 300_000 });
      await page.getByRole("button", { name: "Export Excel" }).click();
      return waiting;
    });
    const exported = readFileSync((await download.path())!);
    console.log(`export of ${CATALOGUE.toLocaleString("en")} products  ${exportMs.toFixed(0).padStart(7)} ms  (${(exported.length / 1e6).toFixed(1)} MB)`);

    const [importMs] = await timed(async () => {
      const chooser = page.waitForEvent("filechooser");
      await page.getByRole("button", { name: "Import Excel" }).click();
      await (await chooser).setFiles({ name: "import.xlsx", mimeType: "application/octet-stream", buffer: workbook });
      // Watched from the choice on: the chooser itself is the test driver's, not the page's.
      await startWatching(page);
      await page.locator(".toast-ok", { hasText: `Created ${IMPORTED}` }).waitFor({ timeout: 600_000 });
    });
    const blocks = await stopWatching(page);
    console.log(`import of ${IMPORTED.toLocaleString("en")} products  ${importMs.toFixed(0).padStart(7)} ms  (${(workbook.length / 1e6).toFixed(1)} MB workbook)`);
    console.log(`  longest main-thread task while importing      ${blocks.during.toFixed(0).padStart(5)} ms (aim: under 100)`);
    console.log(`  longest task drawing the reloaded list after  ${blocks.after.toFixed(0).padStart(5)} ms (1,000 rows)`);
    console.log(`  longest late 10 ms timer, end to end          ${blocks.gap.toFixed(0).padStart(5)} ms`);
  } finally {
    await browser.close().catch(() => {});
    await preview.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
