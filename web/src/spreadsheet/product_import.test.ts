// The product import from workbook to catalogue: the parser's cases as one
// table, the cells a looser reading would misread as another table, then the
// real core behind it (updates keep what the sheet lacks, categories travel
// by name, stock of an existing product is reported, an export comes back
// unchanged).
import { beforeEach, describe, expect, it } from "vitest";
import { openShop, type Shop } from "../testing/shop";
import { parseProductImport } from "./product_import";
import { productsExportSheet, productTemplateSheet } from "./product_sheets";
import { handMadeFile, sheetFile, type Cell } from "./test_files";
import { writeWorkbook } from "./workbook_writer";

const refusedWith = (code: string, params?: object) =>
  expect.objectContaining({ name: "AppError", code, ...(params ? { params } : {}) });

const fail = (row: number, field: string, problem: string, text?: string, params?: object) => ({
  row,
  field,
  problem,
  ...(text === undefined ? {} : { text }),
  ...(params ? { params } : {}),
});

describe("product import parser", () => {
  const NAME_PRICE = ["name", "price"];
  it.each<[string, Cell[], Cell[][], object]>([
    ["OMR 1.2500 as 1.250", NAME_PRICE, [["Milk", "OMR 1.2500"]], { rows: [{ row: 2, data: { name: "Milk", price_sell: 1250 } }] }],
    ["1,25 and 1.250 ر.ع. as 1.250", NAME_PRICE, [["Milk", "1,25"], ["Tea", "1.250 ر.ع."]], { rows: [{ row: 2, data: { name: "Milk", price_sell: 1250 } }, { row: 3, data: { name: "Tea", price_sell: 1250 } }] }],
    ["a number cell as its value", NAME_PRICE, [["Milk", 1.25]], { rows: [{ row: 2, data: { name: "Milk", price_sell: 1250 } }] }],
    ["letters in a price as a row error", NAME_PRICE, [["Milk", "abc"]], { errors: [fail(2, "price_sell", "not_number", "abc")] }],
    ["a blank price as a row error", ["name", "price", "sku"], [["Milk", null, "M1"]], { errors: [fail(2, "price_sell", "required", "")] }],
    ["a negative price as a row error saying so", NAME_PRICE, [["Milk", -5]], { errors: [fail(2, "price_sell", "negative", "-5")] }],
    ["a \"Price\" header as the sell price", ["Name", "Price"], [["Tea", "0.5"]], { rows: [{ row: 2, data: { name: "Tea", price_sell: 500 } }] }],
    ["empty rows skipped with their numbers kept", NAME_PRICE, [[null, null], ["", ""], ["Tea", 1]], { rows: [{ row: 4, data: { name: "Tea", price_sell: 1000 } }] }],
    ["a barcode-only row as a name error", ["name", "price", "barcode"], [[null, null, "629"]], { errors: [{ row: 2, field: "name", problem: "required" }] }],
    ["stock 12,5 kg as 12500", ["name", "price", "unit", "stock"], [["Rice", 1, "kg", "12,5"]], { rows: [{ row: 2, data: { name: "Rice", price_sell: 1000, unit: "kg", stock: 12500 } }] }],
    ["a fraction of a counted unit as a row error", ["name", "price", "unit", "stock"], [["Eggs", 1, "pcs", 2.5], ["Box", 1, "box", "1.0001"]],
      { errors: [fail(2, "stock", "whole_units", "2.5", { unit: "pcs" }), fail(3, "stock", "whole_units", "1.0001", { unit: "box" })] }],
    ["stock of a service as a row error", ["name", "price", "unit", "stock"], [["Repair", 1, "service", 3]], { errors: [fail(2, "stock", "service_stock", "3")] }],
    ["unit KG as kg, an empty unit as pcs", ["name", "price", "unit"], [["Rice", 1, "KG"], ["Tea", 1, null]], { rows: [{ row: 2, data: { name: "Rice", price_sell: 1000, unit: "kg" } }, { row: 3, data: { name: "Tea", price_sell: 1000, unit: "pcs" } }] }],
    ["an unknown unit as a row error", ["name", "price", "unit"], [["Rice", 1, "kilo"]], { errors: [fail(2, "unit", "unit_unknown", "kilo")] }],
    ["VAT as a percent number, a percent text or a percent-formatted fraction", ["name", "price", "vat"], [["A", 1, 5], ["B", 1, "5%"], ["C", 1, { v: 0.05, z: "0.00%" }], ["D", 1, { v: 0.125, z: "0%" }], ["E", 1, "5,125"]],
      { rows: [["A", 500], ["B", 500], ["C", 500], ["D", 1250], ["E", 513]].map(([name, vat_rate], i) => ({ row: i + 2, data: { name, price_sell: 1000, vat_rate } })) }],
    ["VAT over 100 or written with an exponent as row errors", ["name", "price", "vat"], [["A", 1, 120], ["B", 1, "1e1"]], { errors: [fail(2, "vat", "vat_range", "120"), fail(3, "vat", "not_number", "1e1")] }],
    ["blank sku and barcode as none, blank cost and alert level as 0", ["sku", "barcode", "name", "name_ar", "price", "cost", "low_stock"], [[null, null, "Tea", null, 1, null, null]],
      { rows: [{ row: 2, data: { barcode: null, name: "Tea", name_ar: null, price_sell: 1000, price_cost: 0, low_stock_threshold: 0 } }] }],
    ["letters in cost, stock or alert level as row errors", ["name", "price", "cost", "stock", "low_stock"], [["A", 1, "x", 1, 1], ["B", 1, 1, "1e3", 1], ["C", 1, 1, 1, "0x10"]],
      { errors: [fail(2, "price_cost", "not_number", "x"), fail(3, "stock", "not_number", "1e3"), fail(4, "low_stock", "not_number", "0x10")] }],
    ["the category by name, and an empty one as none", ["name", "price", "category"], [["Tea", 1, " Drinks "], ["Salt", 1, null]],
      { rows: [{ row: 2, data: { name: "Tea", price_sell: 1000, category: "Drinks" } }, { row: 3, data: { name: "Salt", price_sell: 1000, category: null } }] }],
    ["only the columns the sheet has", ["sku", "name", "price"], [["P1", "Tea", "0.450"]], { rows: [{ row: 2, data: { sku: "P1", name: "Tea", price_sell: 450 } }] }],
  ])("reads %s", async (_case, header, rows, expected) => {
    const parsed = await parseProductImport(sheetFile([header, ...rows]));
    expect({ rows: parsed.rows, errors: parsed.errors }).toEqual({ rows: [], errors: [], ...expected });
  });

  // Cells a reading that strips what it does not know would take for another
  // price: each is either the price written, or its row's error.
  it.each<[string, string, number | [string, string]]>([
    ["the number 1E+21", `<c r="B2"><v>1E+21</v></c>`, ["too_large", "1000000000000000000000"]],
    ["the number 1e308", `<c r="B2"><v>1e308</v></c>`, ["too_large", "1e308"]],
    ["the number 1.5E+2, as the 150 it is", `<c r="B2"><v>1.5E+2</v></c>`, 150_000],
    ["the number 4.4999999999999998E-2, rounded to the baisa", `<c r="B2"><v>4.4999999999999998E-2</v></c>`, 45],
    ["the text 1e3", `<c r="B2" t="inlineStr"><is><t>1e3</t></is></c>`, ["not_number", "1e3"]],
    ["a minus sign U+2212", `<c r="B2" t="inlineStr"><is><t>\u22125</t></is></c>`, ["not_number", "\u22125"]],
    ["an amount in brackets", `<c r="B2" t="inlineStr"><is><t>(5.000)</t></is></c>`, ["not_number", "(5.000)"]],
    ["a fraction with a slash", `<c r="B2" t="inlineStr"><is><t>1/2</t></is></c>`, ["not_number", "1/2"]],
    ["a plus sign", `<c r="B2" t="inlineStr"><is><t>+5</t></is></c>`, ["not_number", "+5"]],
    ["a date cell", `<c r="B2" s="1"><v>45717</v></c>`, ["date", "2025-03-01T00:00:00.000Z"]],
    ["a true/false cell", `<c r="B2" t="b"><v>1</v></c>`, ["bool", "1"]],
    ["a text of forty digits", `<c r="B2" t="s"><v>1</v></c>`, ["too_long", "9".repeat(40)]],
    ["a thin-spaced amount, as written", `<c r="B2" t="inlineStr"><is><t>1\u2009234.500</t></is></c>`, 1_234_500],
  ])("reads a price cell holding %s as written or as its row's error", async (_case, cell, expected) => {
    const file = await handMadeFile({
      rows: `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>price</t></is></c></row>` +
        `<row r="2"><c r="A2" t="inlineStr"><is><t>Milk</t></is></c>${cell}</row>`,
      shared: ["name", "9".repeat(40)],
      formats: ["dd/mm/yyyy"],
    });
    const parsed = await parseProductImport(file);
    if (typeof expected === "number") {
      expect(parsed).toMatchObject({ rows: [{ row: 2, data: { price_sell: expected } }], errors: [] });
    } else {
      const [problem, text] = expected;
      expect(parsed.rows).toEqual([]);
      expect(parsed.errors).toEqual([fail(2, "price_sell", problem, text)]);
    }
  });

  it("reads a stock cell of forty digits as its row's error, and refuses a file whose cell holds ten million", async () => {
    const file = (digits: number) =>
      handMadeFile({
        rows: `<row r="1"><c r="A1" t="inlineStr"><is><t>name</t></is></c><c r="B1" t="inlineStr"><is><t>price</t></is></c><c r="C1" t="inlineStr"><is><t>stock</t></is></c></row>` +
          `<row r="2"><c r="A2" t="inlineStr"><is><t>Milk</t></is></c><c r="B2"><v>1</v></c><c r="C2" t="s"><v>0</v></c></row>`,
        shared: ["7".repeat(digits)],
      });
    expect((await parseProductImport(await file(40))).errors).toEqual([fail(2, "stock", "too_long", "7".repeat(40))]);
    // No spreadsheet program writes a cell of over 32,767 characters.
    await expect(parseProductImport(await file(10_000_000))).rejects.toEqual(refusedWith("import_bad_file", { reason: "cell_too_long" }));
  });

  it.each([
    ["name and cost without a price", ["name", "cost"]],
    ["a price without a name", ["price", "sku"]],
  ])("fails a sheet with %s, naming both required columns", async (_case, header) => {
    await expect(parseProductImport(sheetFile([header, ["x", 1]]))).rejects.toEqual(refusedWith("import_missing_columns", { cols: "name, price" }));
  });

  it("reads the blank template's example row, and keeps the headers as written", async () => {
    const parsed = await parseProductImport(await writeWorkbook([productTemplateSheet()]));
    expect(parsed.rows).toEqual([
      { row: 2, data: { barcode: "6291234567890", name: "Milk 1L", name_ar: "حليب ١ لتر", category: "Dairy", unit: "pcs", price_sell: 450, price_cost: 380, vat_rate: 500, stock: 24000, low_stock_threshold: 6000, scale_code: null } },
    ]);
    expect(parsed.headers.price_sell).toBe("price_sell");
  });
});

describe("product import into the catalogue", () => {
  let shop: Shop;
  beforeEach(async () => {
    shop = await openShop();
  });
  const products = () =>
    shop.all("SELECT sku, barcode, name, name_ar, category_id, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold, scale_code FROM products ORDER BY sku");

  it("updates from a sheet of sku, name and price only without touching barcodes, VAT, units or alert levels", async () => {
    await shop.call("createProduct", { sku: "M1", barcode: "629111", name: "Milk", unit: "l", price_sell: 400, vat_rate: 500, low_stock_threshold: 2000, opening_qty: 5000 });
    const parsed = await parseProductImport(sheetFile([["sku", "name", "price"], ["M1", "Milk 1L", "0.450"]]));
    expect(await shop.call("importProducts", parsed.rows)).toEqual({ created: 0, updated: 1, errors: [], notes: [] });
    expect(await products()).toEqual([
      { sku: "M1", barcode: "629111", name: "Milk 1L", name_ar: null, category_id: null, unit: "l", price_sell: 450, price_cost: 0, vat_rate: 500, stock_qty: 5000, low_stock_threshold: 2000, scale_code: null },
    ]);
  });

  it("finds categories by either name in any case, makes a missing one once with its audit entry, and clears an empty one", async () => {
    const drinks = await shop.call("saveCategory", { name: "Drinks", name_ar: "مشروبات" });
    await shop.call("createProduct", { sku: "S1", name: "Salt", price_sell: 100, category_id: drinks });
    const parsed = await parseProductImport(
      sheetFile([["sku", "name", "price", "category"], ["T1", "Tea", 1, "DRINKS"], ["J1", "Juice", 1, "مشروبات"], ["C1", "Cheese", 1, "ألبان"], ["C2", "Labneh", 1, "ألبان"], ["S1", "Salt", 1, null]]),
    );
    expect(await shop.call("importProducts", parsed.rows)).toMatchObject({ created: 4, updated: 1, errors: [] });
    const [dairy] = await shop.all<{ id: number; name: string; name_ar: string }>("SELECT id, name, name_ar FROM categories WHERE id <> ?", [drinks]);
    expect(dairy).toMatchObject({ name: "ألبان", name_ar: "ألبان" });
    expect(await shop.all("SELECT sku, category_id FROM products ORDER BY sku")).toEqual([
      { sku: "C1", category_id: dairy!.id },
      { sku: "C2", category_id: dairy!.id },
      { sku: "J1", category_id: drinks },
      { sku: "S1", category_id: null },
      { sku: "T1", category_id: drinks },
    ]);
    expect(await shop.all("SELECT entity_id, diff FROM audit_log WHERE action = 'create' AND entity = 'category' AND entity_id = ?", [dairy!.id])).toHaveLength(1);
  });

  it("lists the stock of an existing product that differs from the shop's as not applied, and never changes it", async () => {
    await shop.call("createProduct", { sku: "M1", name: "Milk", price_sell: 400, opening_qty: 5000 });
    await shop.call("createProduct", { sku: "M2", name: "Tea", price_sell: 400, opening_qty: 3000 });
    const parsed = await parseProductImport(sheetFile([["sku", "name", "price", "stock"], ["M1", "Milk", 0.4, 9], ["M2", "Tea", 0.4, 3], ["M3", "Rice", 1, 7]]));
    expect(await shop.call("importProducts", parsed.rows)).toEqual({
      created: 1,
      updated: 2,
      errors: [],
      notes: [{ row: 2, field: "stock", problem: "stock_not_applied", params: { sheet: "9", shop: "5" } }],
    });
    expect(await shop.all("SELECT sku, stock_qty FROM products ORDER BY sku")).toEqual([
      { sku: "M1", stock_qty: 5000 },
      { sku: "M2", stock_qty: 3000 },
      { sku: "M3", stock_qty: 7000 },
    ]);
  });

  it("brings an export back unchanged, VAT and categories included", async () => {
    const dairy = await shop.call("saveCategory", { name: "Dairy", name_ar: "ألبان" });
    const seed = [
      { sku: "A1", barcode: "629001", name: "Milk", name_ar: "حليب", category_id: dairy, unit: "pcs", price_sell: 1234567, price_cost: 380, vat_rate: 500, opening_qty: 24000, low_stock_threshold: 6000 },
      { sku: "A2", barcode: null, name: "Rice", name_ar: null, category_id: null, unit: "kg", price_sell: 1, price_cost: 0, vat_rate: 0, opening_qty: 12345, low_stock_threshold: 1500, scale_code: "42" },
      { sku: "A3", barcode: "X-9", name: "Repair", name_ar: "تصليح", category_id: null, unit: "service", price_sell: 5000, price_cost: 1000, vat_rate: 1250, low_stock_threshold: 0 },
    ];
    for (const p of seed) await shop.call("createProduct", p);
    const before = await products();
    const listed = await shop.call("listProducts", { limit: 1000 });
    const exported = await writeWorkbook([productsExportSheet("Products", true, listed.map((p) => ({ ...p, category: p.category_id === dairy ? "ألبان" : "" })))]);

    // Into an empty shop: every product is created as it was, stock as the opening quantity.
    const fresh = await openShop();
    const parsed = await parseProductImport(exported);
    expect(parsed.errors).toEqual([]);
    expect(await fresh.call("importProducts", parsed.rows)).toEqual({ created: 3, updated: 0, errors: [], notes: [] });
    const created = await fresh.all("SELECT sku, barcode, name, name_ar, category_id, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold, scale_code FROM products ORDER BY sku");
    expect(created.map((p) => ({ ...p, category_id: p.category_id === null ? null : "dairy" }))).toEqual(before.map((p) => ({ ...p, category_id: p.category_id === null ? null : "dairy" })));

    // Into the same shop: every product is matched and nothing changes.
    expect(await shop.call("importProducts", parsed.rows)).toEqual({ created: 0, updated: 3, errors: [], notes: [] });
    expect(await products()).toEqual(before);
  });

  it("names the scale code column of a row whose code another product has", async () => {
    await shop.call("createProduct", { sku: "L1", name: "Lamb", unit: "kg", price_sell: 4500, scale_code: "42" });
    const parsed = await parseProductImport(sheetFile([["sku", "name", "price", "رمز الميزان"], ["B1", "Beef", 4, "0042"], ["B2", "Veal", 5, "43"]]));
    expect(await shop.call("importProducts", parsed.rows)).toMatchObject({ created: 1, errors: [{ row: 2, message: "scale_code_taken", field: "scale_code" }] });
    expect(parsed.headers.scale_code).toBe("رمز الميزان");
  });
});
