// The products screen in Chromium against `vite preview` with the browser
// backend: managing a product on screen, its photo on a real canvas, and the
// spreadsheet files going out and coming back.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import * as XLSX from "@e965/xlsx";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { pagesInChromium, screenshotPath } from "./lib/preview";
import { openDatabase } from "../web/src/core/db";
import { businessDay } from "../web/src/core/units/days";
import { pressRowAction } from "./lib/row_actions";
import { MANAGER, shopImage, storeBrowserDatabase } from "./lib/shop_fixture";
import { tillImage } from "./lib/till_fixture";

const pages = pagesInChromium({ beforeAll, afterAll });
let image: Uint8Array;
beforeAll(async () => {
  image = await shopImage();
});

/** The manager's shop with `count` products P0001… already in its catalogue. */
async function shopWithProducts(count: number): Promise<Uint8Array> {
  const db = await openDatabase({ data: image });
  await db.run(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
     INSERT INTO products (sku, name, unit, price_sell, stock_qty) SELECT printf('P%04d', i), printf('Item %04d', i), 'pcs', i, 1000 FROM n`,
  );
  const bytes = await db.snapshot();
  await db.close();
  return bytes;
}

async function onProductsScreen(run: (page: Page) => Promise<void>, lang?: "en", shop?: Uint8Array) {
  const context = await pages.browser().newContext({ viewport: { width: 1366, height: 860 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.goto(`${pages.url()}/favicon.png`);
    if (lang) await page.evaluate((l) => localStorage.setItem("qantel.lang", l), lang);
    await storeBrowserDatabase(page, shop ?? image);
    await page.goto(pages.url());
    await page.locator("input[name=username]").fill(MANAGER.username);
    await page.locator("input[name=password]").fill(MANAGER.password);
    await page.locator("button[type=submit]").click();
    await page.locator(".nav-item[data-screen=products]").click();
    await page.locator(".products-screen").waitFor({ timeout: 20_000 });
    await run(page);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}

/** A 1200 × 800 PNG, transparent on the left half and red on the right, drawn by the page. */
async function photoFile(page: Page): Promise<Buffer> {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 1200;
    canvas.height = 800;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#ff0000";
    ctx.fillRect(600, 0, 600, 800);
    return canvas.toDataURL("image/png").split(",")[1];
  });
  return Buffer.from(base64, "base64");
}

async function chooseFileWith(page: Page, press: () => Promise<void>, file: { name: string; mimeType: string; buffer: Buffer }) {
  const chooser = page.waitForEvent("filechooser");
  await press();
  await (await chooser).setFiles(file);
}

const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const toast = (page: Page, tone: string, text: string) => page.locator(`.toast-${tone}`, { hasText: text }).last().waitFor({ timeout: 15_000 });
const tableRow = (page: Page, text: string) => page.locator(".products-screen .table tbody tr", { hasText: text });

describe("the products screen", () => {
  it("keeps a scanned barcode in the new product's field, and its Enter saves nothing", async () => {
    await onProductsScreen(
      async (page) => {
        await page.getByRole("button", { name: "+ " + ar.products.add }).click();
        const dialog = page.getByRole("dialog");
        await dialog.getByLabel(ar.products.barcode).click();
        await page.keyboard.type("6291234567890");
        await page.keyboard.press("Enter");
        await expect.poll(() => dialog.getByLabel(ar.products.barcode).inputValue()).toBe("6291234567890");
        expect(await dialog.locator(".form-error").count()).toBe(0);
        expect(await page.getByRole("dialog").count()).toBe(1);
      },
      undefined,
      await tillImage(),
    );
  });

  it("adds a product with a photo, edits it, adjusts its stock, shows the movements and deactivates it", async () => {
    await onProductsScreen(async (page) => {
      await page.screenshot({ path: screenshotPath("products-empty-ar") });
      await page.getByRole("button", { name: "+ " + ar.products.add }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel(ar.products.name_ar).fill("حليب طازج");
      await dialog.getByLabel(ar.products.name_en).fill("Fresh milk");
      await dialog.getByLabel(ar.products.barcode).fill("6291234567890");
      await dialog.locator("#product-price_sell").fill("0,450");
      await dialog.getByLabel(ar.products.opening_qty).fill("10");
      await dialog.getByLabel(ar.products.low_stock).fill("12");

      // The photo: scaled on a real canvas to 320 × 213, transparent parts on white.
      await chooseFileWith(page, () => dialog.getByRole("button", { name: ar.products.image_pick }).click(), {
        name: "milk.png",
        mimeType: "image/png",
        buffer: await photoFile(page),
      });
      const photo = dialog.locator("img.photo-box");
      await photo.waitFor();
      const stored = await photo.evaluate(async (img: HTMLImageElement) => {
        await img.decode();
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const ctx = canvas.getContext("2d")!;
        ctx.drawImage(img, 0, 0);
        const pixel = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
        return { w: img.naturalWidth, h: img.naturalHeight, type: img.src.slice(0, 23), left: pixel(40, 100), right: pixel(280, 100) };
      });
      expect(stored.w).toBe(320);
      expect(stored.h).toBe(213);
      expect(stored.type).toBe("data:image/jpeg;base64,");
      expect(stored.left.every((c) => c > 245)).toBe(true);
      expect(stored.right[0]).toBeGreaterThan(230);
      expect(stored.right[1] + stored.right[2]).toBeLessThan(30);
      await page.screenshot({ path: screenshotPath("product-dialog-ar") });

      await dialog.getByRole("button", { name: ar.common.save }).click();
      await toast(page, "ok", ar.common.saved);
      const row = tableRow(page, "حليب طازج");
      await expect.poll(() => row.innerText()).toContain("0.450");
      // Stock 10 at an alert level of 12: shown as low.
      expect(await row.locator(".stock-low").innerText()).toBe(`10 ${ar.products.units.pcs}`);
      expect(await row.innerText()).toContain("6291234567890");

      // Edit: a bad price stays in the dialog; a good one is saved.
      await pressRowAction(page, row, ar.common.edit, ar.common.more_actions);
      expect(await dialog.getByLabel(ar.products.vat_rate).inputValue()).toBe("5");
      await dialog.locator("#product-price_sell").fill("");
      await dialog.getByRole("button", { name: ar.common.save }).click();
      await expect.poll(() => dialog.locator(".form-error").innerText()).toBe(ar.errors.price_invalid);
      await dialog.locator("#product-price_sell").fill("0.500");
      await dialog.getByRole("button", { name: ar.common.save }).click();
      await expect.poll(() => row.innerText()).toContain("0.500");

      // Adjust: +5 with a note.
      await pressRowAction(page, row, ar.products.adjust, ar.common.more_actions);
      await dialog.getByRole("radio", { name: ar.products.delta }).click();
      await dialog.getByLabel(ar.common.qty).fill("5");
      await dialog.getByLabel(ar.common.notes).fill("وصلت كرتونة");
      await page.screenshot({ path: screenshotPath("stock-dialog-ar") });
      await dialog.getByRole("button", { name: ar.common.save }).click();
      await expect.poll(() => row.locator("td").nth(7).innerText()).toBe(`15 ${ar.products.units.pcs}`);

      await pressRowAction(page, row, ar.products.history, ar.common.more_actions);
      const movements = dialog.locator("tbody tr");
      await expect.poll(() => movements.count()).toBe(2);
      expect(await movements.nth(0).innerText()).toContain(ar.products.reasons.adjustment);
      expect(await movements.nth(0).locator(".qty-plus").innerText()).toBe("+5");
      expect(await movements.nth(1).innerText()).toContain(ar.products.reasons.opening);
      // Who moved it, by the name the shop knows them by.
      expect(await movements.nth(0).innerText()).toContain(MANAGER.display_name);
      await page.screenshot({ path: screenshotPath("movements-ar") });
      await page.keyboard.press("Escape");

      // Deactivate from the dialog: it leaves the list and comes back with the inactive filter.
      await pressRowAction(page, row, ar.common.edit, ar.common.more_actions);
      await dialog.getByRole("button", { name: ar.products.deactivate }).click();
      await toast(page, "ok", ar.common.saved);
      await expect.poll(() => row.count()).toBe(0);
      await page.getByLabel(ar.common.inactive).check();
      await expect.poll(() => row.locator(".badge-muted").innerText()).toBe(ar.common.inactive);
      await pressRowAction(page, row, ar.products.restore, ar.common.more_actions);
      await page.getByLabel(ar.common.inactive).uncheck();
      await expect.poll(() => row.count()).toBe(1);
      await page.screenshot({ path: screenshotPath("products-ar") });
    });
  });

  it("imports a sheet listing its failed rows, refuses a damaged file, and exports what comes back the same", async () => {
    await onProductsScreen(async (page) => {
      const sheet = XLSX.utils.aoa_to_sheet([
        ["sku", "name", "price", "vat", "stock", "unit"],
        ["T1", "Tea", "0.450", "5", 24, "pcs"],
        ["T2", "Rice", "1,25", { t: "n", v: 0.05, z: "0.00%" }, "12,5", "KG"],
        ["T3", "Bad price", "abc", "5", 1, "pcs"],
        ["T4", "Bad unit", "1", "5", 1, "bag"],
      ]);
      const wb = XLSX.utils.book_new();
      XLSX.utils.book_append_sheet(wb, sheet, "Sheet1");
      const workbook = Buffer.from(XLSX.write(wb, { type: "array", bookType: "xlsx", compression: true }));

      await chooseFileWith(page, () => page.getByRole("button", { name: en.common.import }).click(), {
        name: "products.xlsx", mimeType: XLSX_TYPE, buffer: workbook,
      });
      // The two rows that can be imported bring no barcode: the shop's own are offered.
      const question = page.getByRole("dialog");
      await expect.poll(() => question.innerText()).toContain(en.labels.import_ask.replace("{{n}}", "2"));
      await question.getByRole("button", { name: en.labels.import_make }).click();
      const summary = en.products.import_result.replace("{{created}}", "2").replace("{{updated}}", "0").replace("{{errors}}", "2");
      await toast(page, "info", summary);
      const result = page.getByRole("dialog");
      // Each reason names the column by the sheet's own header and says what is wrong.
      await expect.poll(() => result.locator("tbody tr").allInnerTexts()).toEqual([
        `4\t${en.imports.problems.not_number.replace("{{column}}", "price").replace("{{text}}", "abc")}`,
        `5\t${en.imports.problems.unit_unknown.replace("{{column}}", "unit").replace("{{text}}", "bag")}`,
      ]);
      await page.screenshot({ path: screenshotPath("import-result-en") });
      await result.getByRole("button", { name: en.common.close }).first().click();
      await expect.poll(() => tableRow(page, "Rice").locator("td").nth(7).innerText()).toBe(`12.5 ${en.products.units.kg}`);

      // A damaged file: an error, nothing imported.
      await chooseFileWith(page, () => page.getByRole("button", { name: en.common.import }).click(), {
        name: "broken.xlsx", mimeType: XLSX_TYPE, buffer: workbook.subarray(0, workbook.length - 200),
      });
      await toast(page, "error", en.errors.import_bad_file);
      expect(await page.locator(".products-screen .table tbody tr").count()).toBe(2);

      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: en.common.export }).click();
      const file = await download;
      // Named by the shop's day (UTC+4), which starts at 20:00 UTC.
      expect(file.suggestedFilename()).toBe(`products-${businessDay(new Date())}.xlsx`);
      const exported = XLSX.read(readFileSync((await file.path())!), { type: "buffer", cellNF: true });
      expect(exported.SheetNames).toEqual([en.nav.products]);
      const rows = XLSX.utils.sheet_to_json<Record<string, unknown>>(exported.Sheets[en.nav.products]);
      expect(rows.map((r) => String(r.barcode))).toEqual([expect.stringMatching(/^04\d{11}$/), expect.stringMatching(/^04\d{11}$/)]);
      expect(rows.map(({ sku, name, unit, price_sell, vat, stock }) => ({ sku, name, unit, price_sell, vat, stock }))).toEqual([
        { sku: "T2", name: "Rice", unit: "kg", price_sell: 1.25, vat: 0.05, stock: 12.5 },
        { sku: "T1", name: "Tea", unit: "pcs", price_sell: 0.45, vat: 0.05, stock: 24 },
      ]);
      expect(exported.Sheets[en.nav.products].H2.z).toBe("0.00%");
      expect(exported.Workbook?.Views?.[0]?.RTL ?? false).toBe(false);

      // The export imported again changes nothing: both rows are matched by SKU (and bring their barcodes: nothing is asked).
      await chooseFileWith(page, () => page.getByRole("button", { name: en.common.import }).click(), {
        name: "again.xlsx", mimeType: XLSX_TYPE, buffer: readFileSync((await file.path())!),
      });
      await toast(page, "ok", en.products.import_result.replace("{{created}}", "0").replace("{{updated}}", "2").replace("{{errors}}", "0"));
      expect(await tableRow(page, "Tea").innerText()).toContain("5%");

      // A category, given to a product from its dialog.
      await page.getByRole("button", { name: en.products.categories }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByLabel(en.products.name_ar).fill("مشروبات");
      await dialog.getByLabel(en.products.name_en).fill("Drinks");
      await dialog.getByRole("button", { name: en.common.add }).click();
      await expect.poll(() => dialog.locator(".category-list li").allInnerTexts()).toEqual([`مشروبات\nDrinks\n${en.common.edit}`]);
      await page.screenshot({ path: screenshotPath("categories-en") });
      await page.keyboard.press("Escape");
      await pressRowAction(page, tableRow(page, "Tea"), en.common.edit, en.common.more_actions);
      await dialog.getByLabel(en.products.category).selectOption({ label: "Drinks" });
      await page.screenshot({ path: screenshotPath("product-dialog-en") });
      await dialog.getByRole("button", { name: en.common.save }).click();
      await expect.poll(() => tableRow(page, "Tea").locator("td").nth(3).innerText()).toBe("Drinks");
      await page.screenshot({ path: screenshotPath("products-en") });
    }, "en");
  });

  it("says in Arabic what an import did: each refused row by its column, and the stock it did not apply", async () => {
    const shop = await shopWithProducts(2);
    await onProductsScreen(async (page) => {
      const sheet = XLSX.utils.aoa_to_sheet([
        ["رمز", "الاسم", "السعر", "المخزون", "الفئة"],
        ["P0001", "Item 0001", "0.500", 3, "مشروبات"],
        ["X1", "شاي", "-1", 1, ""],
        ["X2", "رز", "1.5", "2.5", "ألبان"],
        ["X3", "حليب", "0,450", 6, "ألبان"],
      ]);
      const wb = XLSX.utils.book_new();
      XLSX.utils.book_append_sheet(wb, sheet, "Sheet1");
      await chooseFileWith(page, () => page.getByRole("button", { name: ar.common.import }).click(), {
        name: "products.xlsx", mimeType: XLSX_TYPE, buffer: Buffer.from(XLSX.write(wb, { type: "array", bookType: "xlsx" })),
      });
      // Asked about the three rows the sheet could read without a barcode: imported without one.
      const question = page.getByRole("dialog");
      await expect.poll(() => question.innerText()).toContain(ar.labels.import_ask.replace("{{n}}", "3"));
      await question.getByRole("button", { name: ar.labels.import_without }).click();
      const counts = ar.products.import_result.replace("{{created}}", "1").replace("{{updated}}", "1").replace("{{errors}}", "2");
      await toast(page, "info", `${counts} · ${ar.imports.not_applied.replace("{{n}}", "1")}`);
      const result = page.getByRole("dialog");
      const tables = result.locator("table");
      await expect.poll(() => tables.nth(0).locator("tbody tr").allInnerTexts()).toEqual([
        `3\t${ar.imports.problems.negative.replace("{{column}}", "السعر")}`,
        `4\t${ar.imports.in_column.replace("{{column}}", "المخزون").replace("{{reason}}", ar.errors.qty_invalid)}`,
      ]);
      expect(await tables.nth(1).locator("tbody tr").allInnerTexts()).toEqual([
        `2\t${ar.imports.problems.stock_not_applied.replace("{{column}}", "المخزون").replace("{{sheet}}", "3").replace("{{shop}}", "1")}`,
      ]);
      await page.screenshot({ path: screenshotPath("import-result-ar") });
      await result.getByRole("button", { name: ar.common.close }).first().click();
      // The new categories were made, each once, and the stock of P0001 stayed as it was.
      await expect.poll(() => page.getByLabel(ar.products.category).locator("option").allInnerTexts()).toEqual([ar.common.all, "ألبان", "مشروبات"]);
      expect(await tableRow(page, "P0001").innerText()).toContain(`1 ${ar.products.units.pcs}`);
      expect(await tableRow(page, "حليب").innerText()).not.toMatch(/04\d{11}/);

      // Its label, ticked in the list: the name and the price as the shop reads them.
      await page.getByLabel(ar.labels.select.replace("{{name}}", "حليب")).check();
      await page.locator(".page-head").getByRole("button", { name: ar.labels.print_n.replace("{{n}}", "1") }).click();
      const labels = page.getByRole("dialog");
      await labels.locator(".label-preview img").waitFor();
      await expect.poll(() => labels.locator(".label-preview").innerText()).toMatch(/حليب[\s\S]*\d+\.\d{3}\s*ر\.ع\./);
      await page.screenshot({ path: screenshotPath("labels-dialog-ar") });
    }, undefined, shop);
  });

  it("says when its list reaches the cap, and exports every product beyond it", async () => {
    const shop = await shopWithProducts(1500);
    await onProductsScreen(async (page) => {
      await page.locator(".list-capped").waitFor({ timeout: 20_000 });
      expect(await page.locator(".list-capped").innerText()).toBe(en.products.list_capped.replace("{{count}}", "1000"));
      await expect.poll(() => page.locator(".products-screen .table tbody tr").count(), { timeout: 20_000 }).toBe(1000);
      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: en.common.export }).click();
      const exported = XLSX.read(readFileSync((await (await download).path())!), { type: "buffer" });
      const rows = XLSX.utils.sheet_to_json<{ sku: string }>(exported.Sheets[exported.SheetNames[0]]);
      expect(rows).toHaveLength(1500);
      expect(new Set(rows.map((r) => r.sku)).size).toBe(1500);
    }, "en", shop);
  });
});
