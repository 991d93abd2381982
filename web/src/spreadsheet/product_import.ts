// Turns a products sheet into records for `importProducts`. A record carries
// only the fields whose column the sheet has, so an update never blanks what
// the sheet did not bring.
import { AppError } from "../core/base/errors";
import { fromRialString, isUnit } from "../core/units";
import { roundDecimalText, scaledDecimal } from "./decimal_text";
import { PRODUCT_IMPORT_MAP } from "./import_maps";
import type { ReadRow, ReadSheet, RowError } from "./sheet_types";
import { readWorkbook } from "./workbook_reader";

export interface ProductImportRow {
  row: number;
  data: Record<string, unknown>;
}

export interface ParsedImport<T> {
  rows: T[];
  errors: RowError[];
}

class RowFailure extends Error {}

function fail(field: string, text?: string): never {
  throw new RowFailure(text === undefined ? field : `${field}: ${text}`);
}

function readMoney(text: string, field: string, required: boolean): number {
  if (text === "") return required ? fail(field, text) : 0;
  const cleaned = roundDecimalText(text.replace(/[^0-9.,-]/g, "").replaceAll(",", "."), 3);
  try {
    return fromRialString(cleaned);
  } catch {
    return fail(field, text);
  }
}

/** A quantity cell: the first "," is the decimal point; thousandths, rounded. */
function readQuantity(text: string, field: string): number {
  if (text === "") return 0;
  return scaledDecimal(text.replace(",", "."), 3) ?? fail(field, text);
}

function readVat(text: string): number {
  if (text === "") return 0;
  const bp = scaledDecimal(text.replaceAll("%", "").trim().replace(",", "."), 2);
  if (bp === undefined || bp < 0 || bp > 10000) fail("vat", text);
  return bp;
}

function productRecord({ fields }: ReadRow, found: Set<string>): Record<string, unknown> {
  const has = (field: string) => found.has(field);
  const text = (field: string) => fields[field] ?? "";
  const data: Record<string, unknown> = {};
  if (text("name") === "") fail("name");
  if (has("sku") && text("sku") !== "") data.sku = text("sku");
  if (has("barcode")) data.barcode = text("barcode") || null;
  data.name = text("name");
  if (has("name_ar")) data.name_ar = text("name_ar") || null;
  if (has("unit")) {
    const unit = text("unit").toLowerCase() || "pcs";
    if (!isUnit(unit)) fail("unit", text("unit"));
    data.unit = unit;
  }
  // A blank price is an error, as in the product dialog: it never becomes a free product.
  data.price_sell = readMoney(text("price_sell"), "price", true);
  if (has("price_cost")) data.price_cost = readMoney(text("price_cost"), "cost", false);
  if (has("vat")) data.vat_rate = readVat(text("vat"));
  if (has("stock")) {
    const stock = readQuantity(text("stock"), "stock");
    if (stock !== 0) data.opening_qty = stock;
  }
  if (has("low_stock")) data.low_stock_threshold = readQuantity(text("low_stock"), "low_stock");
  return data;
}

/** Parses rows already read from a sheet; fails when the name or price column is missing. */
export function parseProductSheet(sheet: ReadSheet): ParsedImport<ProductImportRow> {
  if (!sheet.found.has("name") || !sheet.found.has("price_sell")) {
    throw new AppError("import_missing_columns", { cols: "name, price" });
  }
  const result: ParsedImport<ProductImportRow> = { rows: [], errors: [] };
  for (const row of sheet.rows) {
    try {
      result.rows.push({ row: row.row, data: productRecord(row, sheet.found) });
    } catch (error) {
      if (!(error instanceof RowFailure)) throw error;
      result.errors.push({ row: row.row, message: error.message });
    }
  }
  return result;
}

export async function parseProductImport(bytes: Uint8Array): Promise<ParsedImport<ProductImportRow>> {
  return parseProductSheet(await readWorkbook(bytes, PRODUCT_IMPORT_MAP));
}
