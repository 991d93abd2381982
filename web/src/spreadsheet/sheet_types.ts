// The workbook writer's input: sheets, their columns and the rows they read.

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
}

export interface ReadSheet {
  rows: ReadRow[];
  /** The fields whose column was found in the header row. */
  found: Set<string>;
}

export interface RowError {
  row: number;
  /** The parser's field name and cell text ("price: abc"), or the operation's error code or message. */
  message: string;
  /** Set when the message is an operation's error code. */
  code?: boolean;
}
