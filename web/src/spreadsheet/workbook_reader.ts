// Reads the first worksheet of an uploaded workbook through an import column
// map. The container is read once, strictly (`zip_check`), and only the parts
// the import needs are unpacked, each within a budget and streamed through a
// small XML reader: the sheet is never held whole, and only the mapped
// columns' cells are kept. (exceljs, which writes the workbooks, reads a
// sheet whole into memory: 100,000 rows took it 9–14 s and 450 MB.)
import { cellText, type CellContext, type CellKind } from "./cell_text";
import { CELL_MARGIN, MAX_DATA_ROWS } from "./limits";
import { sheetRows, type RawCell } from "./sheet_rows";
import type { ImportColumnMap, ReadRow, ReadSheet } from "./sheet_types";
import { WorkbookZip, numberStyles, sharedStrings, workbookInfo } from "./workbook_parts";
import { readZipDirectory } from "./zip_check";

/** The fields a map can fill: what bounds the cells a row may hold. */
const fieldCount = (map: ImportColumnMap) => new Set(Object.values(map)).size;

export async function readWorkbook(bytes: Uint8Array, map: ImportColumnMap): Promise<ReadSheet> {
  const zip = new WorkbookZip(bytes, readZipDirectory(bytes));
  const info = await workbookInfo(zip);
  const context: CellContext = {
    styles: await numberStyles(zip, info.stylesPart),
    shared: await sharedStrings(zip, info.sharedStringsPart),
    date1904: info.date1904,
  };

  const columns = new Map<number, string>();
  const found = new Set<string>();
  const headers: Record<string, string> = {};
  const rows: ReadRow[] = [];
  const header = (cells: Map<number, RawCell>) => {
    for (const [column, cell] of [...cells].sort((a, b) => a[0] - b[0])) {
      const text = cellText(cell, context).text;
      const field = map[text.toLowerCase()];
      // The first column of a field wins; a header the map does not know is ignored.
      if (field && !found.has(field)) {
        found.add(field);
        columns.set(column, field);
        headers[field] = text;
      }
    }
  };
  const data = (row: number, cells: Map<number, RawCell>) => {
    const fields: Record<string, string> = {};
    const kinds: Record<string, CellKind> = {};
    let any = false;
    for (const [column, field] of columns) {
      const { text, kind } = cellText(cells.get(column), context);
      fields[field] = text;
      if (kind !== "text") kinds[field] = kind;
      if (text !== "") any = true;
    }
    // A row whose mapped cells are all empty is skipped.
    if (any) rows.push(Object.keys(kinds).length > 0 ? { row, fields, kinds } : { row, fields });
  };

  await zip.countRows(info.sheetPart, MAX_DATA_ROWS + 1);
  await zip.parse(
    info.sheetPart,
    sheetRows(
      { cellsPerRow: fieldCount(map) + CELL_MARGIN },
      (row, column) => row === 1 || columns.has(column),
      (row, cells) => (row === 1 ? header(cells) : data(row, cells)),
    ),
  );
  return { rows, found, headers };
}
