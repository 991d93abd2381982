// The customers sheet: its parser, and the export read back in both languages.
import { describe, expect, it } from "vitest";
import { ar } from "../i18n/ar";
import { en } from "../i18n/en";
import { openShop } from "../testing/shop";
import { parseCustomerImport } from "./customer_import";
import { partiesExportSheet } from "./party_sheets";
import { sheetFile } from "./test_files";
import { writeWorkbook } from "./workbook_writer";

describe("customer import parser", () => {
  it("reads name, phone, e-mail and address, with a row error for a row without a name", async () => {
    const parsed = await parseCustomerImport(
      sheetFile([
        ["Name", "رقم الهاتف", "البريد", "notes"],
        ["Salim", 96891234567, " s@x.om ", "x"],
        [null, "9123", null, null],
        ["Aisha", null, null, null],
      ]),
    );
    expect(parsed).toEqual({
      rows: [
        { row: 2, data: { name: "Salim", phone: "96891234567", email: "s@x.om", address: null } },
        { row: 4, data: { name: "Aisha", phone: null, email: null, address: null } },
      ],
      errors: [{ row: 3, field: "name", problem: "required" }],
      headers: { name: "Name", phone: "رقم الهاتف", email: "البريد" },
    });
  });

  it("fails a sheet without a name column", async () => {
    await expect(parseCustomerImport(sheetFile([["phone"], ["9123"]]))).rejects.toEqual(
      expect.objectContaining({ code: "import_missing_columns", params: { cols: "name" } }),
    );
  });

  it.each([
    ["ar", ar],
    ["en", en],
  ] as const)("imports the %s customers export again with every field", async (lang, texts) => {
    const shop = await openShop();
    const customer = { name: "سالم", phone: "+968 9123 4567", email: "salim@shop.om", address: "مسقط" };
    const headers = { name: texts.common.name, phone: texts.common.phone, email: texts.common.email, address: texts.common.address };
    // The English headers as written, in any case, and the Arabic ones are the map's texts.
    const bytes = await writeWorkbook([partiesExportSheet(texts.nav.customers, lang === "ar", headers, [customer])]);
    const parsed = await parseCustomerImport(bytes);
    expect(parsed).toMatchObject({ rows: [{ row: 2, data: customer }], errors: [] });
    expect(await shop.call("importCustomers", parsed.rows)).toEqual({ created: 1, errors: [] });
    expect(await shop.all("SELECT name, phone, email, address FROM customers")).toEqual([customer]);
  });
});
