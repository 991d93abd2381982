// The workbook writer's input: sheets, their columns and the rows they read;
// the reader's output: rows of mapped cell texts, and the rows an import refused.
import type { CellKind } from "./cell_text";

/** money: baisa shown as rials; qty: thousandths shown as units; bp: basis points shown as a percent. */
export type ColumnKind = "money" | "qty" | "bp" | "plain";

export interface SheetColumn {
  header: string;
  /** The field of a row this column shows. */
  key: string;
  /** Width in characters; 16 when not given. */
  width?: number;
  kind?: ColumnKind;
}

export interface SheetDescription {
  /** Only the first 31 characters are used. */
  name: string;
  /** Shown right to left; true when not given. */
  rtl?: boolean;
  columns: SheetColumn[];
  /** Records read by the column keys. */
  rows: readonly object[];
}

/** Header texts (compared trimmed, in lower case) → the import field they fill. */
export type ImportColumnMap = Readonly<Record<string, string>>;

export interface ReadRow {
  /** The row's number in the sheet (the header is row 1). */
  row: number;
  /** The mapped fields' cell texts; a field whose column is missing is absent. */
  fields: Record<string, string>;
  /** The fields whose cell holds a number, a date or a true/false rather than a text. */
  kinds?: Record<string, CellKind>;
}

export interface ReadSheet {
  rows: ReadRow[];
  /** The fields whose column was found in the header row. */
  found: Set<string>;
  /** Each found field's header as the sheet writes it, to name its column to the user. */
  headers: Record<string, string>;
}

export interface RowError {
  row: number;
  /** The import field whose cell is at fault: its column is named by the sheet's header. */
  field?: string;
  /** What is wrong: a key under `imports.problems`, or (with `code`) an operation's error code. */
  problem: string;
  /** Set when `problem` is an operation's error code. */
  code?: boolean;
  /** The cell's text as written, where it shows what is wrong. */
  text?: string;
  params?: Record<string, string | number>;
}
