// The product import from workbook to catalogue: the parser's cases as one
// table, then the real core behind it (updates keep what the sheet lacks,
// an export comes back unchanged).
import { beforeEach, describe, expect, it } from "vitest";
import { openShop, type Shop } from "../testing/shop";
import { parseProductImport } from "./product_import";
import { productsExportSheet, productTemplateSheet } from "./product_sheets";
import { sheetFile, type Cell } from "./test_files";
import { writeWorkbook } from "./workbook_writer";

const refusedWith = (code: string, params?: object) =>
  expect.objectContaining({ name: "AppError", code, ...(params ? { params } : {}) });

describe("product import parser", () => {
  const NAME_PRICE = ["name", "price"];
  it.each<[string, Cell[], Cell[][], object]>([
    ["OMR 1.2500 as 1.250", NAME_PRICE, [["Milk", "OMR 1.2500"]], { rows: [{ row: 2, data: { name: "Milk", price_sell: 1250 } }] }],
    ["1,25 as 1.250", NAME_PRICE, [["Milk", "1,25"]], { rows: [{ row: 2, data: { name: "Milk", price_sell: 1250 } }] }],
    ["a number cell as its value", NAME_PRICE, [["Milk", 1.25]], { rows: [{ row: 2, data: { name: "Milk", price_sell: 1250 } }] }],
    ["letters in a price as a row error", NAME_PRICE, [["Milk", "abc"]], { rows: [], errors: [{ row: 2, message: "price: abc" }] }],
    ["a blank price as a row error", ["name", "price", "sku"], [["Milk", null, "M1"]], { rows: [], errors: [{ row: 2, message: "price: " }] }],
    ["a \"Price\" header as the sell price", ["Name", "Price"], [["Tea", "0.5"]], { rows: [{ row: 2, data: { name: "Tea", price_sell: 500 } }] }],
    ["empty rows skipped with their numbers kept", NAME_PRICE, [[null, null], ["", ""], ["Tea", 1]], { rows: [{ row: 4, data: { name: "Tea", price_sell: 1000 } }], errors: [] }],
    ["a barcode-only row as a name error", ["name", "price", "barcode"], [[null, null, "629"]], { rows: [], errors: [{ row: 2, message: "name" }] }],
    ["stock 12,5 as 12500", ["name", "price", "stock"], [["Rice", 1, "12,5"]], { rows: [{ row: 2, data: { name: "Rice", price_sell: 1000, opening_qty: 12500 } }] }],
    ["stock 0 as no opening quantity", ["name", "price", "stock"], [["Rice", 1, 0]], { rows: [{ row: 2, data: { name: "Rice", price_sell: 1000 } }] }],
    ["unit KG as kg, an empty unit as pcs", ["name", "price", "unit"], [["Rice", 1, "KG"], ["Tea", 1, null]], { rows: [{ row: 2, data: { name: "Rice", price_sell: 1000, unit: "kg" } }, { row: 3, data: { name: "Tea", price_sell: 1000, unit: "pcs" } }] }],
    ["an unknown unit as a row error", ["name", "price", "unit"], [["Rice", 1, "kilo"]], { rows: [], errors: [{ row: 2, message: "unit: kilo" }] }],
    ["VAT as a percent number, a percent text or a percent-formatted fraction", ["name", "price", "vat"], [["A", 1, 5], ["B", 1, "5%"], ["C", 1, { v: 0.05, z: "0.00%" }], ["D", 1, { v: 0.125, z: "0%" }], ["E", 1, "5,125"]],
      { rows: [["A", 500], ["B", 500], ["C", 500], ["D", 1250], ["E", 513]].map(([name, vat_rate], i) => ({ row: i + 2, data: { name, price_sell: 1000, vat_rate } })) }],
    ["VAT over 100 or written as a formula text as row errors", ["name", "price", "vat"], [["A", 1, 120], ["B", 1, "1e1"]], { rows: [], errors: [{ row: 2, message: "vat: 120" }, { row: 3, message: "vat: 1e1" }] }],
    ["blank sku and barcode as none, blank cost and alert level as 0", ["sku", "barcode", "name", "name_ar", "price", "cost", "low_stock"], [[null, null, "Tea", null, 1, null, null]],
      { rows: [{ row: 2, data: { barcode: null, name: "Tea", name_ar: null, price_sell: 1000, price_cost: 0, low_stock_threshold: 0 } }] }],
    ["letters in cost, stock or alert level as row errors", ["name", "price", "cost", "stock", "low_stock"], [["A", 1, "x", 1, 1], ["B", 1, 1, "1e3", 1], ["C", 1, 1, 1, "0x10"]],
      { rows: [], errors: [{ row: 2, message: "cost: x" }, { row: 3, message: "stock: 1e3" }, { row: 4, message: "low_stock: 0x10" }] }],
    ["only the columns the sheet has", ["sku", "name", "price"], [["P1", "Tea", "0.450"]], { rows: [{ row: 2, data: { sku: "P1", name: "Tea", price_sell: 450 } }] }],
  ])("reads %s", async (_case, header, rows, expected) => {
    const parsed = await parseProductImport(sheetFile([header, ...rows]));
    expect(parsed).toEqual({ rows: [], errors: [], ...expected });
  });

  it.each([
    ["name and cost without a price", ["name", "cost"]],
    ["a price without a name", ["price", "sku"]],
  ])("fails a sheet with %s, naming both required columns", async (_case, header) => {
    await expect(parseProductImport(sheetFile([header, ["x", 1]]))).rejects.toEqual(refusedWith("import_missing_columns", { cols: "name, price" }));
  });

  it("reads the blank template's example row", async () => {
    const parsed = await parseProductImport(await writeWorkbook([productTemplateSheet()]));
    expect(parsed.rows).toEqual([
      { row: 2, data: { barcode: "6291234567890", name: "Milk 1L", name_ar: "حليب ١ لتر", unit: "pcs", price_sell: 450, price_cost: 380, vat_rate: 500, opening_qty: 24000, low_stock_threshold: 6000 } },
    ]);
  });
});

describe("product import into the catalogue", () => {
  let shop: Shop;
  beforeEach(async () => {
    shop = await openShop();
  });
  const products = () =>
    shop.all("SELECT sku, barcode, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold FROM products ORDER BY sku");

  it("updates from a sheet of sku, name and price only without touching barcodes, VAT, units or alert levels", async () => {
    await shop.call("createProduct", { sku: "M1", barcode: "629111", name: "Milk", unit: "l", price_sell: 400, vat_rate: 500, low_stock_threshold: 2000, opening_qty: 5000 });
    const parsed = await parseProductImport(sheetFile([["sku", "name", "price"], ["M1", "Milk 1L", "0.450"]]));
    expect(await shop.call("importProducts", parsed.rows)).toEqual({ created: 0, updated: 1, errors: [] });
    expect(await products()).toEqual([
      { sku: "M1", barcode: "629111", name: "Milk 1L", name_ar: null, unit: "l", price_sell: 450, price_cost: 0, vat_rate: 500, stock_qty: 5000, low_stock_threshold: 2000 },
    ]);
  });

  it("brings an export back unchanged, VAT included", async () => {
    const seed = [
      { sku: "A1", barcode: "629001", name: "Milk", name_ar: "حليب", unit: "pcs", price_sell: 1234567, price_cost: 380, vat_rate: 500, opening_qty: 24000, low_stock_threshold: 6000 },
      { sku: "A2", barcode: null, name: "Rice", name_ar: null, unit: "kg", price_sell: 1, price_cost: 0, vat_rate: 0, opening_qty: 12345, low_stock_threshold: 1500 },
      { sku: "A3", barcode: "X-9", name: "Repair", name_ar: "تصليح", unit: "service", price_sell: 5000, price_cost: 1000, vat_rate: 1250, low_stock_threshold: 0 },
    ];
    for (const p of seed) await shop.call("createProduct", p);
    const before = await products();
    const exported = await writeWorkbook([productsExportSheet("Products", true, await shop.call("listProducts", { limit: 1000 }))]);

    // Into an empty shop: every product is created as it was, stock as the opening quantity.
    const fresh = await openShop();
    const parsed = await parseProductImport(exported);
    expect(parsed.errors).toEqual([]);
    expect(await fresh.call("importProducts", parsed.rows)).toEqual({ created: 3, updated: 0, errors: [] });
    expect(await fresh.all("SELECT sku, barcode, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold FROM products ORDER BY sku")).toEqual(before);

    // Into the same shop: every product is matched and nothing changes.
    expect(await shop.call("importProducts", parsed.rows)).toEqual({ created: 0, updated: 3, errors: [] });
    expect(await products()).toEqual(before);
  });
});
