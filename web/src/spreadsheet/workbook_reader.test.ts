// The reader's cell texts, the containers it must refuse before unpacking
// them, and the bounds it holds while it reads.
import { describe, expect, it } from "vitest";
import { MAX_DATA_ROWS, MAX_FILE_BYTES, MAX_PART_BYTES } from "./limits";
import { CUSTOMER_IMPORT_MAP, PRODUCT_IMPORT_MAP } from "./import_maps";
import { parseProductImport } from "./product_import";
import { handMadeFile, handMadeParts, sheetFile, workbookParts, zipFile } from "./test_files";
import { readWorkbook } from "./workbook_reader";
import { writeWorkbook } from "./workbook_writer";

const refusedWith = (code: string, params?: object) =>
  expect.objectContaining({ name: "AppError", code, ...(params ? { params: expect.objectContaining(params) } : {}) });

/** "A", "B", … "Z", "AA", … for columns 1, 2, … */
const letters = (column: number): string => (column > 26 ? letters(Math.floor((column - 1) / 26)) : "") + String.fromCharCode(65 + ((column - 1) % 26));

/** A row of inline-text and number cells: `row(2, "Milk", 1.25)`. */
function row(number: number, ...cells: (string | number)[]): string {
  const xml = cells.map((c, i) => {
    const ref = `${letters(i + 1)}${number}`;
    return typeof c === "number" ? `<c r="${ref}"><v>${c}</v></c>` : `<c r="${ref}" t="inlineStr"><is><t>${c}</t></is></c>`;
  });
  return `<row r="${number}">${xml.join("")}</row>`;
}

const HEADER = row(1, "name", "price");
const utf8 = (text: string) => new TextEncoder().encode(text);

describe("workbook reader", () => {
  it("maps headers in any case, reads cell kinds as texts and skips rows with nothing mapped", async () => {
    const file = sheetFile([
      ["  NAME ", "Price", "notes", "vat %", "stock"],
      ["  Milk ", 1.25, "ignored", { v: 0.05, z: "0.00%" }, true],
      [null, null, "only an unmapped cell", null, null],
      ["Rice", "0,5", null, "5%", 12.5],
    ]);
    const sheet = await readWorkbook(file, PRODUCT_IMPORT_MAP);
    expect([...sheet.found].sort()).toEqual(["name", "price_sell", "stock", "vat"]);
    expect(sheet.headers).toEqual({ name: "NAME", price_sell: "Price", vat: "vat %", stock: "stock" });
    expect(sheet.rows).toEqual([
      { row: 2, fields: { name: "Milk", price_sell: "1.25", vat: "5%", stock: "1" }, kinds: { price_sell: "number", vat: "number", stock: "bool" } },
      { row: 4, fields: { name: "Rice", price_sell: "0,5", vat: "5%", stock: "12.5" }, kinds: { stock: "number" } },
    ]);
  });

  it("reads rich text, formulas, hyperlinks and dates written by another writer", async () => {
    const ExcelJS = (await import("exceljs")).default;
    const wb = new ExcelJS.Workbook();
    const ws = wb.addWorksheet("s");
    ws.addRow(["name", "price", "barcode", "sku"]);
    ws.addRow([{ richText: [{ text: " Fresh " }, { font: { bold: true }, text: "Milk " }] }, { formula: "1+0.25", result: 1.25 }, { text: " 629 ", hyperlink: "https://example.com" }, new Date("2025-03-01T00:00:00Z")]);
    const sheet = await readWorkbook(new Uint8Array(await wb.xlsx.writeBuffer()), PRODUCT_IMPORT_MAP);
    expect(sheet.rows[0].fields).toEqual({ name: "Fresh Milk", price_sell: "1.25", barcode: "629", sku: "2025-03-01T00:00:00.000Z" });
  });

  it("reads numbers exactly as the sheet holds them, and a part named with a leading slash", async () => {
    const numbers = await handMadeFile({
      rows: row(1, "name", "price", "cost", "vat") + `<row r="2"><c r="A2" t="inlineStr"><is><t>Tea</t></is></c><c r="B2"><v>1E-3</v></c><c r="C2"><v>4.4999999999999998E-2</v></c><c r="D2" s="1"><v>0.125</v></c></row>`,
      formats: ["0.0%"],
      sheetName: "/xl/worksheets/sheet1.xml",
      sheetTarget: "/xl/worksheets/sheet1.xml",
    });
    const sheet = await readWorkbook(numbers, PRODUCT_IMPORT_MAP);
    expect(sheet.rows[0].fields).toEqual({ name: "Tea", price_sell: "0.001", price_cost: "0.044999999999999998", vat: "12.5%" });
  });

  // Each container below could be read two ways, or holds what no workbook
  // holds; the reader refuses it before unpacking anything.
  it.each<[string, () => Promise<Uint8Array>]>([
    ["bytes that are no zip", async () => utf8("name,price\nMilk,1\n".repeat(10))],
    ["a truncated workbook", async () => sheetFile([["name", "price"], ["Milk", 1]]).slice(0, 300)],
    ["a zip without a workbook inside", async () => zipFile([{ name: "readme.txt", data: utf8("hello") }])],
    [
      "more directory records than the end record counts (a hidden part)",
      async () => {
        const parts = handMadeParts({ rows: HEADER + row(2, "Milk", 1) });
        return zipFile([...parts, { name: "xl/media/hidden.bin", data: new Uint8Array(100_000) }], { endCount: parts.length });
      },
    ],
    ["a directory size that does not match its records", async () => handMadeFile({ rows: HEADER }, { directorySizeDelta: -46 })],
    ["two parts of one name", async () => zipFile([...handMadeParts({ rows: HEADER }), ...handMadeParts({ rows: HEADER + row(2, "Rice", 1) }).slice(3, 4)])],
    ["two names differing only in case", async () => zipFile([...handMadeParts({ rows: HEADER }), { name: "XL/worksheets/SHEET1.xml", data: utf8("<x/>") }])],
    ["two names differing only by a leading slash", async () => zipFile([...handMadeParts({ rows: HEADER }), { name: "/xl/worksheets/sheet1.xml", data: utf8("<x/>") }])],
    [
      "a local header naming another part than its directory record",
      async () => zipFile(handMadeParts({ rows: HEADER }).map((p) => (p.name === "xl/styles.xml" ? { ...p, localName: "xl/worksheets/sheet2.xml" } : p))),
    ],
    [
      "a directory record with a unicode path field",
      async () => zipFile(handMadeParts({ rows: HEADER }).map((p) => (p.name === "xl/styles.xml" ? { ...p, extra: new Uint8Array([0x75, 0x70, 1, 0, 1]) } : p))),
    ],
    ["parts that share their bytes", async () => handMadeFile({ rows: HEADER }, { overlap: true })],
    [
      "a workbook whose sheet is damaged",
      async () => {
        const parts = workbookParts(sheetFile([["name", "price"], ["Milk", 1]]));
        const sheet = parts.find((p) => p.name.endsWith("sheet1.xml"))!;
        sheet.data = utf8(new TextDecoder().decode(sheet.data).replace("</sheetData>", "<row><c"));
        return zipFile(parts);
      },
    ],
    [
      "a sheet that declares nested entities (billion laughs)",
      async () => {
        const parts = workbookParts(sheetFile([["name", "price"], ["Milk", 1]]));
        const sheet = parts.find((p) => p.name.endsWith("sheet1.xml"))!;
        const levels = ['<!ENTITY a "aaaaaaaaaa">'];
        for (let i = 1; i < 9; i++) levels.push(`<!ENTITY ${"abcdefghi"[i]} "${`&${"abcdefghi"[i - 1]};`.repeat(10)}">`);
        const xml = new TextDecoder().decode(sheet.data).replace(/^(<\?xml[^>]*>)/, `$1<!DOCTYPE w [${levels.join("")}]>`);
        sheet.data = utf8(xml.replace(">Milk<", ">&i;<"));
        return zipFile(parts);
      },
    ],
    [
      "a part that unpacks to more than its directory says",
      async () => zipFile([...handMadeParts({ rows: HEADER }).map((p) => (p.name.endsWith("sheet1.xml") ? { ...p, claimedSize: 100 } : p))]),
    ],
    ["a reference to a shared text that does not exist", async () => handMadeFile({ rows: HEADER + `<row r="2"><c r="A2" t="s"><v>999</v></c><c r="B2"><v>1</v></c></row>`, shared: ["name"] })],
    ["a number cell that holds no number", async () => handMadeFile({ rows: HEADER + `<row r="2"><c r="A2" t="inlineStr"><is><t>Milk</t></is></c><c r="B2"><v>1/2</v></c></row>` })],
  ])("refuses %s as import_bad_file", async (_what, make) => {
    await expect(parseProductImport(await make())).rejects.toEqual(refusedWith("import_bad_file"));
  });

  // Files within the size limits that would still cost seconds or gigabytes:
  // each is refused at the first sign, before the rows it would build.
  // (bench/spreadsheet_read.bench.ts prints how fast each is refused.)
  it.each<[string, () => Promise<Uint8Array>, string, object?]>([
    ["a file over 20 MiB", async () => new Uint8Array(MAX_FILE_BYTES + 1), "import_too_large", { reason: "file" }],
    [
      "parts that claim to unpack to over 256 MiB",
      async () => zipFile([...handMadeParts({ rows: HEADER }), { name: "xl/media/bomb.bin", data: new Uint8Array(1024), claimedSize: 300 * 1024 * 1024 }]),
      "import_too_large",
      { reason: "unpacked" },
    ],
    [
      "a sheet that unpacks to more than a sheet may",
      async () => zipFile(handMadeParts({ rows: HEADER }).map((p) => (p.name.endsWith("sheet1.xml") ? { ...p, claimedSize: MAX_PART_BYTES + 1 } : p))),
      "import_too_large",
      { reason: "part" },
    ],
    [
      "rows of 162 cells",
      async () => handMadeFile({ rows: Array.from({ length: 1000 }, (_, r) => row(r + 1, ...Array.from({ length: 162 }, () => 1))).join("") }),
      "import_too_large",
      { reason: "cells", max: 28 },
    ],
    ["a row numbered 999,999,999", async () => handMadeFile({ rows: HEADER + `<row r="999999999"><c r="A999999999"><v>1</v></c></row>` }), "import_bad_file", { reason: "row_number" }],
    ["rows out of order", async () => handMadeFile({ rows: HEADER + row(3, "Milk", 1) + row(2, "Rice", 1) }), "import_bad_file", { reason: "row_order" }],
    ["cells out of order", async () => handMadeFile({ rows: HEADER + `<row r="2"><c r="B2"><v>1</v></c><c r="A2"><v>2</v></c></row>` }), "import_bad_file", { reason: "cell_order" }],
    [
      "a million rows in a sheet whose part is named with a leading slash",
      async () => {
        const rows = "<row><c><v>1</v></c></row>".repeat(1_000_000);
        return handMadeFile({ rows: HEADER + rows, sheetName: "/xl/worksheets/sheet1.xml", sheetTarget: "/xl/worksheets/sheet1.xml" });
      },
      "import_too_many_rows",
    ],
    ["a cell longer than the format allows", async () => handMadeFile({ rows: HEADER + row(2, "M".repeat(40_000), 1) }), "import_bad_file", { reason: "cell_too_long" }],
  ])("refuses %s", async (_what, make, code, params) => {
    await expect(parseProductImport(await make())).rejects.toEqual(refusedWith(code, params));
  });

  it("takes 100,000 data rows and refuses one more", async () => {
    const rows = (n: number) => HEADER + Array.from({ length: n }, (_, i) => row(i + 2, "p", 1)).join("");
    await expect(parseProductImport(await handMadeFile({ rows: rows(MAX_DATA_ROWS + 1) }))).rejects.toEqual(refusedWith("import_too_many_rows"));
    expect((await parseProductImport(await handMadeFile({ rows: rows(MAX_DATA_ROWS) }))).rows).toHaveLength(MAX_DATA_ROWS);
  }, 120_000);

  it("allows the columns an import reads plus a margin in a row", async () => {
    const cells = (n: number) => Array.from({ length: n }, (_, i) => (i === 0 ? "name" : `x${i}`));
    // The customers map reads 4 fields: 20 cells pass, 21 do not.
    const sheet = await readWorkbook(await handMadeFile({ rows: row(1, ...cells(20)) + row(2, ...cells(20)) }), CUSTOMER_IMPORT_MAP);
    expect(sheet.rows).toEqual([{ row: 2, fields: { name: "name" } }]);
    await expect(readWorkbook(await handMadeFile({ rows: row(1, ...cells(21)) }), CUSTOMER_IMPORT_MAP)).rejects.toEqual(refusedWith("import_too_large", { reason: "cells" }));
  });

  it("reads back what the writer wrote", async () => {
    const bytes = await writeWorkbook([{ name: "x", columns: [{ header: "name", key: "n" }, { header: "price", key: "p", kind: "money" }], rows: [{ n: "Tea", p: 450 }] }]);
    expect((await readWorkbook(bytes, PRODUCT_IMPORT_MAP)).rows).toEqual([{ row: 2, fields: { name: "Tea", price_sell: "0.45" }, kinds: { price_sell: "number" } }]);
  });
});
