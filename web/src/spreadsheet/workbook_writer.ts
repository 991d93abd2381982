// Writes sheet descriptions as an Office Open XML workbook.
import ExcelJS from "exceljs";
import type { ColumnKind, SheetDescription } from "./sheet_types";

export const SHEET_NAME_MAX = 31;
const DEFAULT_WIDTH = 16;

const NUMBER_FORMATS: Record<ColumnKind, string | undefined> = {
  money: "#,##0.000",
  qty: "#,##0.000",
  bp: "0.00%",
  plain: undefined,
};

const DIVISORS: Record<ColumnKind, number> = { money: 1000, qty: 1000, bp: 10000, plain: 1 };

/** A row's value as written for its column kind: only numbers are divided. */
export function cellValue(value: unknown, kind: ColumnKind): unknown {
  if (value === null || value === undefined) return "";
  if (kind !== "plain" && typeof value === "number") return value / DIVISORS[kind];
  return value;
}

export async function writeWorkbook(sheets: readonly SheetDescription[]): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  workbook.creator = "Qantel POS";
  workbook.created = new Date();
  for (const sheet of sheets) {
    const worksheet = workbook.addWorksheet(sheet.name.slice(0, SHEET_NAME_MAX), {
      views: [{ rightToLeft: sheet.rtl !== false, state: "frozen", ySplit: 1 }],
    });
    worksheet.columns = sheet.columns.map((column) => {
      const numFmt = NUMBER_FORMATS[column.kind ?? "plain"];
      return {
        header: column.header,
        key: column.key,
        width: column.width ?? DEFAULT_WIDTH,
        ...(numFmt ? { style: { numFmt } } : {}),
      };
    });
    worksheet.getRow(1).font = { bold: true };
    for (const record of sheet.rows) {
      const values: Record<string, unknown> = {};
      for (const column of sheet.columns) values[column.key] = cellValue((record as Record<string, unknown>)[column.key], column.kind ?? "plain");
      worksheet.addRow(values);
    }
  }
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}
