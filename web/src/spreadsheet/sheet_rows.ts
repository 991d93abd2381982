// Streams the rows of a worksheet part, keeping only the cells of the
// columns asked for. Every bound is checked as the XML arrives, so nothing
// beyond one row is built before a file is refused: at most 100,000 data
// rows, row numbers within the format's limit and in order, at most the
// columns an import reads (plus a margin) per row, and no cell longer than
// the format allows.
import { AppError } from "../core/base/errors";
import { MAX_CELL_CHARS, MAX_COLUMN, MAX_DATA_ROWS, MAX_ROW_NUMBER } from "./limits";
import type { XmlHandler } from "./xml_scanner";
import { attribute } from "./xml_scanner";

/** A cell as written: its text and what kind of value the sheet says it holds. */
export interface RawCell {
  /** t: "s" shared text, "inlineStr", "str" formula text, "b" boolean, "e" error, "d" date text, "n" number. */
  type: string;
  /** The cell style index (`s`), 0 when not given. */
  style: number;
  /** The `<v>` text, or the inline text's runs joined. */
  value: string;
}

export interface SheetRowLimits {
  /** The most cells one row may hold. */
  cellsPerRow: number;
}

const bad = (reason: string, params: Record<string, unknown> = {}) => new AppError("import_bad_file", { reason, ...params });

/** The column of a reference like "AB12" in row `row` (28), or 0 when it is not one of that row. */
function columnOf(ref: string, row: number): number {
  let column = 0;
  let at = 0;
  for (; at < ref.length && at < 3; at++) {
    const code = ref.charCodeAt(at);
    if (code < 65 || code > 90) break;
    column = column * 26 + code - 64;
  }
  const digits = ref.slice(at);
  return at > 0 && /^[1-9]\d{0,6}$/.test(digits) && Number(digits) === row ? column : 0;
}

/**
 * An XML handler over a sheet: calls `onRow` with each row's number and its
 * cells in `wanted(row)`'s columns (1-based). Fails with an application error
 * at the first bound passed.
 */
export function sheetRows(
  limits: SheetRowLimits,
  wanted: (row: number, column: number) => boolean,
  onRow: (row: number, cells: Map<number, RawCell>) => void,
): XmlHandler {
  let inData = false;
  let rowNumber = 0;
  let rows = 0;
  let cells: Map<number, RawCell> | undefined;
  let cellCount = 0;
  let column = 0;
  let cell: RawCell | undefined;
  let inValue = false;
  let inInline = false;
  let inText = false;
  let inPhonetic = false;

  return {
    open(name, attributes) {
      if (name === "sheetData") inData = true;
      else if (!inData) return;
      else if (name === "row") {
        const given = attribute(attributes, "r");
        const number = given === undefined ? rowNumber + 1 : /^\d{1,7}$/.test(given) ? Number(given) : NaN;
        if (!(number >= 1 && number <= MAX_ROW_NUMBER)) throw bad("row_number", { row: given });
        if (number <= rowNumber) throw bad("row_order", { row: number });
        rowNumber = number;
        if (++rows > MAX_DATA_ROWS + 1) throw new AppError("import_too_many_rows");
        cells = new Map();
        cellCount = 0;
        column = 0;
      } else if (name === "c" && cells) {
        if (++cellCount > limits.cellsPerRow) {
          throw new AppError("import_too_large", { reason: "cells", row: rowNumber, max: limits.cellsPerRow });
        }
        const ref = attribute(attributes, "r");
        const at = ref === undefined ? column + 1 : columnOf(ref, rowNumber);
        if (at <= column || at > MAX_COLUMN) throw bad("cell_order", { row: rowNumber });
        column = at;
        if (wanted(rowNumber, column)) {
          const style = Number(attribute(attributes, "s") ?? 0);
          cell = { type: attribute(attributes, "t") ?? "n", style: Number.isSafeInteger(style) ? style : 0, value: "" };
        } else cell = undefined;
      } else if (name === "v") inValue = true;
      else if (name === "is") inInline = true;
      else if (name === "t") inText = true;
      else if (name === "rPh") inPhonetic = true;
    },
    close(name) {
      if (name === "sheetData") inData = false;
      else if (name === "row" && cells) {
        onRow(rowNumber, cells);
        cells = undefined;
      } else if (name === "c" && cell) {
        cells!.set(column, cell);
        cell = undefined;
      } else if (name === "v") inValue = false;
      else if (name === "is") inInline = false;
      else if (name === "t") inText = false;
      else if (name === "rPh") inPhonetic = false;
    },
    text(text) {
      const value = cell!.value + text;
      if (value.length > MAX_CELL_CHARS) throw bad("cell_too_long", { row: rowNumber });
      cell!.value = value;
    },
    wantsText: () => cell !== undefined && (inValue || (inInline && inText && !inPhonetic)),
  };
}
