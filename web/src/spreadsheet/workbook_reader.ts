// Reads the first worksheet of an uploaded workbook through an import column
// map. The container is checked first, so a hostile file never reaches the
// library's unpacking.
import ExcelJS from "exceljs";
import { AppError, isAppError } from "../core/base/errors";
import { cellText } from "./cell_text";
import { MAX_DATA_ROWS } from "./limits";
import type { ImportColumnMap, ReadRow, ReadSheet } from "./sheet_types";
import { checkWorkbookZip } from "./zip_check";

async function openWorkbook(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  await checkWorkbookZip(bytes);
  const workbook = new ExcelJS.Workbook();
  try {
    await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
  } catch (error) {
    if (isAppError(error)) throw error;
    throw new AppError("import_bad_file");
  }
  return workbook;
}

export async function readWorkbook(bytes: Uint8Array, map: ImportColumnMap): Promise<ReadSheet> {
  const workbook = await openWorkbook(bytes);
  const sheet = workbook.worksheets[0];
  if (!sheet) throw new AppError("import_bad_file");

  const columns = new Map<number, string>();
  const found = new Set<string>();
  sheet.getRow(1).eachCell({ includeEmpty: false }, (cell, column) => {
    const field = map[cellText(cell.value).toLowerCase()];
    // The first column of a field wins; a header the map does not know is ignored.
    if (field && !found.has(field)) {
      found.add(field);
      columns.set(column, field);
    }
  });

  const rows: ReadRow[] = [];
  let tooMany = false;
  sheet.eachRow({ includeEmpty: false }, (row, number) => {
    if (number === 1 || tooMany) return;
    const fields: Record<string, string> = {};
    let any = false;
    for (const [column, field] of columns) {
      const cell = row.getCell(column);
      const text = cellText(cell.value, cell.numFmt);
      fields[field] = text;
      if (text !== "") any = true;
    }
    if (!any) return;
    if (rows.length === MAX_DATA_ROWS) tooMany = true;
    else rows.push({ row: number, fields });
  });
  if (tooMany) throw new AppError("import_too_many_rows");
  return { rows, found };
}
