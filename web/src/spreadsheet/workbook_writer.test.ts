// The writer's files opened by an independent reader (SheetJS), and the
// parts of the format SheetJS does not surface read from the sheet's XML.
import { describe, expect, it } from "vitest";
import * as XLSX from "@e965/xlsx";
import { productTemplateSheet, productsExportSheet } from "./product_sheets";
import { writeWorkbook } from "./workbook_writer";

function open(bytes: Uint8Array) {
  return XLSX.read(bytes, { type: "array", cellNF: true, cellStyles: true, bookFiles: true } as XLSX.ParsingOptions);
}

/** The raw XML of a part, as SheetJS's own unzip hands it over. */
function part(workbook: XLSX.WorkBook, path: string): string {
  const files = (workbook as unknown as { files: Record<string, { content: Uint8Array | string }> }).files;
  const content = files[path]?.content;
  return typeof content === "string" ? content : new TextDecoder().decode(content);
}

describe("workbook writer", () => {
  it("writes values by column kind with their number formats, headers bold, first row frozen, right to left", async () => {
    const bytes = await writeWorkbook([
      productsExportSheet("Products & Stock", true, [
        { sku: "P000001", barcode: null, name: "Milk", name_ar: "حليب", unit: "pcs", price_sell: 1234567, price_cost: 380, vat_rate: 500, stock_qty: 24000, low_stock_threshold: 1250 },
        { sku: "P000002", barcode: "629", name: "Rice", name_ar: null, unit: "kg", price_sell: "n/a", price_cost: -50, vat_rate: 0, stock_qty: -2000, low_stock_threshold: 0 },
      ]),
    ]);
    const wb = open(bytes);
    expect(wb.SheetNames).toEqual(["Products & Stock"]);
    const ws = wb.Sheets["Products & Stock"];
    expect(["A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "J1", "K1"].map((a) => ws[a].v)).toEqual([
      "sku", "barcode", "name", "name_ar", "unit", "price_sell", "price_cost", "vat", "stock", "low_stock", "category",
    ]);
    // Money and quantities in units, VAT as a fraction shown as a percent.
    expect([ws.F2.v, ws.F2.z, ws.G2.v, ws.H2.v, ws.H2.z, ws.I2.v, ws.I2.z, ws.J2.v]).toEqual([
      1234.567, "#,##0.000", 0.38, 0.05, "0.00%", 24, "#,##0.000", 1.25,
    ]);
    expect(XLSX.utils.format_cell(ws.H2)).toBe("5.00%");
    expect(XLSX.utils.format_cell(ws.F2)).toBe("1,234.567");
    // A missing plain value is an empty text; a text in a money column stays a text.
    expect([ws.B2?.v ?? "", ws.D3?.v ?? "", ws.F3.v, ws.F3.t, ws.G3.v, ws.I3.v]).toEqual(["", "", "n/a", "s", -0.05, -2]);
    expect(ws["!cols"]?.slice(0, 4).map((c) => c.width)).toEqual([16, 16, 28, 28]);
    expect(wb.Workbook?.Views?.[0]?.RTL).toBe(true);
    expect(wb.Props?.Author).toBe("Qantel POS");

    const sheetXml = part(wb, "xl/worksheets/sheet1.xml");
    expect(sheetXml).toMatch(/<pane[^>]*ySplit="1"[^>]*state="frozen"/);
    const stylesXml = part(wb, "xl/styles.xml");
    const headerStyle = Number(/<c r="A1"[^>]* s="(\d+)"/.exec(sheetXml)?.[1]);
    const xf = [...stylesXml.split("<cellXfs")[1].matchAll(/<xf [^>]*fontId="(\d+)"/g)][headerStyle];
    const font = stylesXml.split("<fonts")[1].split("</fonts>")[0].split("<font>").slice(1)[Number(xf[1])];
    expect(font).toContain("<b/>");
  });

  it("cuts sheet names to 31 characters and shows a sheet left to right only when asked", async () => {
    const long = "A sheet named by a forty-character label".slice(0, 40);
    const bytes = await writeWorkbook([{ name: long, rtl: false, columns: [{ header: "k", key: "k" }], rows: [{ k: 1 }] }]);
    const wb = open(bytes);
    expect(wb.SheetNames).toEqual([long.slice(0, 31)]);
    expect(wb.Workbook?.Views?.[0]?.RTL ?? false).toBe(false);
  });

  it("writes the template with texts only and the example row", async () => {
    const wb = open(await writeWorkbook([productTemplateSheet()]));
    const rows = XLSX.utils.sheet_to_json<Record<string, unknown>>(wb.Sheets.products, { defval: "" });
    expect(rows).toEqual([
      { sku: "", barcode: "6291234567890", name: "Milk 1L", name_ar: "حليب ١ لتر", unit: "pcs", price_sell: "0.450", price_cost: "0.380", vat: "5", stock: "24", low_stock: "6", category: "Dairy", scale_code: "" },
    ]);
    expect(wb.Workbook?.Views?.[0]?.RTL).toBe(true);
  });
});
