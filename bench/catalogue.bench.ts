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

/** Watches the main thread: long tasks as Chromium reports them, and the largest gap between 10 ms ticks. */
async function startWatching(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { __longest: number; __gap: number; __stop: () => void };
    w.__longest = 0;
    w.__gap = 0;
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longest = Math.max(w.__longest, entry.duration);
    });
    observer.observe({ type: "longtask" });
    let last = performance.now();
    const tick = setInterval(() => {
      const now = performance.now();
      w.__gap = Math.max(w.__gap, now - last - 10);
      last = now;
    }, 10);
    w.__stop = () => {
      observer.disconnect();
      clearInterval(tick);
    };
  });
}

async function stopWatching(page: Page): Promise<{ longest: number; gap: number }> {
  return page.evaluate(() => {
    const w = window as unknown as { __longest: number; __gap: number; __stop: () => void };
    w.__stop();
    return { longest: w.__longest, gap: w.__gap };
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

    await startWatching(page);
    const [importMs] = await timed(async () => {
      const chooser = page.waitForEvent("filechooser");
      await page.getByRole("button", { name: "Import Excel" }).click();
      await (await chooser).setFiles({ name: "import.xlsx", mimeType: "application/octet-stream", buffer: workbook });
      await page.locator(".toast-ok", { hasText: `Created ${IMPORTED}` }).waitFor({ timeout: 600_000 });
    });
    const blocks = await stopWatching(page);
    console.log(`import of ${IMPORTED.toLocaleString("en")} products  ${importMs.toFixed(0).padStart(7)} ms  (${(workbook.length / 1e6).toFixed(1)} MB workbook)`);
    console.log(`  longest main-thread task during the import   ${blocks.longest.toFixed(0).padStart(5)} ms (aim: under 100)`);
    console.log(`  longest late 10 ms timer during the import   ${blocks.gap.toFixed(0).padStart(5)} ms`);
  } finally {
    await browser.close().catch(() => {});
    await preview.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
