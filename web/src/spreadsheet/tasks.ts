// The spreadsheet work that may run off the page's thread: writing workbooks
// and parsing the two imports.
import { parseCustomerImport } from "./customer_import";
import { parseProductImport } from "./product_import";
import type { SheetDescription } from "./sheet_types";
import { writeWorkbook } from "./workbook_writer";

export type SpreadsheetTask =
  | { kind: "write"; sheets: SheetDescription[] }
  | { kind: "products"; bytes: Uint8Array }
  | { kind: "customers"; bytes: Uint8Array };

export function runTask(task: SpreadsheetTask): Promise<unknown> {
  switch (task.kind) {
    case "write":
      return writeWorkbook(task.sheets);
    case "products":
      return parseProductImport(task.bytes);
    case "customers":
      return parseCustomerImport(task.bytes);
  }
}
