// The reader's cell texts, and files it must refuse before unpacking them.
import { describe, expect, it } from "vitest";
import { MAX_DATA_ROWS, MAX_FILE_BYTES } from "./limits";
import { PRODUCT_IMPORT_MAP } from "./import_maps";
import { parseProductImport } from "./product_import";
import { sheetFile, workbookParts, zipFile } from "./test_files";
import { readWorkbook } from "./workbook_reader";
import { writeWorkbook } from "./workbook_writer";

const refusedWith = (code: string) => expect.objectContaining({ name: "AppError", code });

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
    expect(sheet.rows).toEqual([
      { row: 2, fields: { name: "Milk", price_sell: "1.25", vat: "5%", stock: "1" } },
      { row: 4, fields: { name: "Rice", price_sell: "0,5", vat: "5%", stock: "12.5" } },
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

  it.each([
    ["bytes that are no zip", async () => new TextEncoder().encode("name,price\nMilk,1\n".repeat(10))],
    ["a truncated workbook", async () => sheetFile([["name", "price"], ["Milk", 1]]).slice(0, 300)],
    ["a zip without a workbook inside", async () => zipFile([{ name: "readme.txt", data: new TextEncoder().encode("hello") }])],
    [
      "a workbook whose sheet is damaged",
      async () => {
        const parts = workbookParts(sheetFile([["name", "price"], ["Milk", 1]]));
        const sheet = parts.find((p) => p.name.endsWith("sheet1.xml"))!;
        sheet.data = new TextEncoder().encode(new TextDecoder().decode(sheet.data).replace("</sheetData>", "<row><c"));
        return zipFile(parts);
      },
    ],
    [
      "a sheet that declares nested entities (billion laughs)",
      async () => {
        const parts = workbookParts(sheetFile([["name", "price"], ["Milk", 1]]));
        const sheet = parts.find((p) => p.name.endsWith("sheet1.xml"))!;
        const levels = ["<!ENTITY a \"aaaaaaaaaa\">"];
        for (let i = 1; i < 9; i++) levels.push(`<!ENTITY ${"abcdefghi"[i]} "${`&${"abcdefghi"[i - 1]};`.repeat(10)}">`);
        const xml = new TextDecoder().decode(sheet.data).replace(/^(<\?xml[^>]*>)/, `$1<!DOCTYPE w [${levels.join("")}]>`);
        sheet.data = new TextEncoder().encode(xml.replace(">Milk<", ">&i;<"));
        return zipFile(parts);
      },
    ],
    [
      "a part that unpacks to more than its directory says",
      async () => {
        const parts = workbookParts(sheetFile([["name", "price"], ["Milk", 1]]));
        parts.push({ name: "xl/media/filler.bin", data: new Uint8Array(4 * 1024 * 1024), claimedSize: 1000 });
        return zipFile(parts);
      },
    ],
  ])("refuses %s as import_bad_file", async (_what, make) => {
    await expect(parseProductImport(await make())).rejects.toEqual(refusedWith("import_bad_file"));
  });

  it("refuses a zip bomb, a file over 20 MiB and a sheet over 100,000 rows before reading them", async () => {
    const parts = workbookParts(sheetFile([["name", "price"], ["Milk", 1]]));
    // Claims (honestly or not) far more than any workbook unpacks to.
    const bomb = await zipFile([...parts, { name: "xl/media/bomb.bin", data: new Uint8Array(1024), claimedSize: 300 * 1024 * 1024 }]);
    await expect(parseProductImport(bomb)).rejects.toEqual(refusedWith("import_too_large"));

    await expect(parseProductImport(new Uint8Array(MAX_FILE_BYTES + 1))).rejects.toEqual(refusedWith("import_too_large"));

    const rows: (string | number)[][] = [["name", "price"]];
    for (let i = 0; i <= MAX_DATA_ROWS; i++) rows.push(["p", 1]);
    await expect(parseProductImport(sheetFile(rows))).rejects.toEqual(refusedWith("import_too_many_rows"));
    rows.pop();
    expect((await parseProductImport(sheetFile(rows))).rows).toHaveLength(MAX_DATA_ROWS);
  }, 120_000);

  it("reads back what the writer wrote", async () => {
    const bytes = await writeWorkbook([{ name: "x", columns: [{ header: "name", key: "n" }, { header: "price", key: "p", kind: "money" }], rows: [{ n: "Tea", p: 450 }] }]);
    expect((await readWorkbook(bytes, PRODUCT_IMPORT_MAP)).rows).toEqual([{ row: 2, fields: { name: "Tea", price_sell: "0.45" } }]);
  });
});
