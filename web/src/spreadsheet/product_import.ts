// Turns a products sheet into records for `importProducts`. A record carries
// only the fields whose column the sheet has, so an update never blanks what
// the sheet did not bring. A cell that cannot be read as written fails its
// row, naming the field (the screen names its column by the sheet's header).
import { AppError } from "../core/base/errors";
import { isUnit } from "../core/units";
import { PRODUCT_IMPORT_MAP } from "./import_maps";
import { CellProblem, readMoney, readQuantity, readVat, type ImportCell } from "./import_values";
import type { ReadRow, ReadSheet, RowError } from "./sheet_types";
import { readWorkbook } from "./workbook_reader";

export interface ProductImportRow {
  row: number;
  data: Record<string, unknown>;
  /** Asked for at import: the product gets an in-store barcode when it ends up without one. */
  makeBarcode?: boolean;
}

export interface ParsedImport<T> {
  rows: T[];
  errors: RowError[];
  /** Each found field's header as the sheet writes it. */
  headers: Record<string, string>;
}

class RowFailure extends Error {
  constructor(readonly error: Omit<RowError, "row">) {
    super(error.problem);
  }
}

function productRecord({ fields, kinds = {} }: ReadRow, found: Set<string>): Record<string, unknown> {
  const has = (field: string) => found.has(field);
  const text = (field: string) => fields[field] ?? "";
  /** Reads one field's cell; a problem fails the row under that field, with the cell as written. */
  const read = <T>(field: string, reader: (cell: ImportCell) => T): T => {
    try {
      return reader({ text: text(field), kind: kinds[field] });
    } catch (error) {
      if (!(error instanceof CellProblem)) throw error;
      const params = Object.keys(error.params).length > 0 ? { params: error.params } : {};
      throw new RowFailure({ field, problem: error.problem, text: text(field), ...params });
    }
  };
  const data: Record<string, unknown> = {};
  if (text("name") === "") throw new RowFailure({ field: "name", problem: "required" });
  if (has("sku") && text("sku") !== "") data.sku = text("sku");
  if (has("barcode")) data.barcode = text("barcode") || null;
  data.name = text("name");
  if (has("name_ar")) data.name_ar = text("name_ar") || null;
  let unit: string | undefined;
  if (has("unit")) {
    unit = text("unit").toLowerCase() || "pcs";
    if (!isUnit(unit)) throw new RowFailure({ field: "unit", problem: "unit_unknown", text: text("unit") });
    data.unit = unit;
  }
  if (has("category")) data.category = text("category") || null;
  if (has("scale_code")) data.scale_code = text("scale_code") || null;
  // A blank price is an error, as in the product dialog: it never becomes a free product.
  data.price_sell = read("price_sell", (cell) => readMoney(cell));
  if (has("price_cost")) data.price_cost = read("price_cost", (cell) => readMoney(cell, 0));
  if (has("vat")) data.vat_rate = read("vat", readVat);
  // The stock as the sheet gives it: the opening stock of a new product, compared for an existing one.
  if (has("stock")) data.stock = read("stock", (cell) => readQuantity(cell, unit));
  if (has("low_stock")) data.low_stock_threshold = read("low_stock", (cell) => readQuantity(cell, unit));
  return data;
}

/** Parses rows already read from a sheet; fails when the name or price column is missing. */
export function parseProductSheet(sheet: ReadSheet): ParsedImport<ProductImportRow> {
  if (!sheet.found.has("name") || !sheet.found.has("price_sell")) {
    throw new AppError("import_missing_columns", { cols: "name, price" });
  }
  const result: ParsedImport<ProductImportRow> = { rows: [], errors: [], headers: sheet.headers };
  for (const row of sheet.rows) {
    try {
      result.rows.push({ row: row.row, data: productRecord(row, sheet.found) });
    } catch (error) {
      if (!(error instanceof RowFailure)) throw error;
      result.errors.push({ row: row.row, ...error.error });
    }
  }
  return result;
}

export async function parseProductImport(bytes: Uint8Array): Promise<ParsedImport<ProductImportRow>> {
  return parseProductSheet(await readWorkbook(bytes, PRODUCT_IMPORT_MAP));
}
