// Turns a customers sheet into rows for `importCustomers`.
import { AppError } from "../core/base/errors";
import { CUSTOMER_IMPORT_MAP } from "./import_maps";
import type { ParsedImport } from "./product_import";
import type { ReadSheet } from "./sheet_types";
import { readWorkbook } from "./workbook_reader";

export interface CustomerImportRow {
  row: number;
  data: { name: string; phone: string | null; email: string | null; address: string | null };
}

export function parseCustomerSheet(sheet: ReadSheet): ParsedImport<CustomerImportRow> {
  if (!sheet.found.has("name")) throw new AppError("import_missing_columns", { cols: "name" });
  const result: ParsedImport<CustomerImportRow> = { rows: [], errors: [], headers: sheet.headers };
  for (const { row, fields } of sheet.rows) {
    const value = (field: string) => fields[field] || null;
    const name = fields.name ?? "";
    if (name === "") result.errors.push({ row, field: "name", problem: "required" });
    else result.rows.push({ row, data: { name, phone: value("phone"), email: value("email"), address: value("address") } });
  }
  return result;
}

export async function parseCustomerImport(bytes: Uint8Array): Promise<ParsedImport<CustomerImportRow>> {
  return parseCustomerSheet(await readWorkbook(bytes, CUSTOMER_IMPORT_MAP));
}
