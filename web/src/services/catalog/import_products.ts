// Importing spreadsheet rows: each row creates or updates one product; a bad
// row is recorded and the next one runs. A row names its category by name (a
// category the shop lacks is made, with its own audit entry). The stock it
// gives is the opening stock of a product it creates; an existing product's
// stock changes only through stock counts, so a row whose stock differs from
// the shop's is listed as not applied.
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { isAppError, writeAudit } from "../../core/base";
import { formatQty } from "../../core/units";
import { nextInstoreCode } from "./instore_codes";
import { createProduct, getProduct, updateProduct } from "./products";

export interface ImportResult {
  created: number;
  updated: number;
  /** By row: the error code, and the field it concerns when one does. */
  errors: { row: unknown; message: string; field?: string }[];
  /** By row: what was not done, as a key under `imports.problems` with its parameters. */
  notes: { row: unknown; field: string; problem: string; params: Record<string, string> }[];
}

/** The field of the sheet each refusal concerns, so the screen can name its column. */
const FIELD_OF_CODE: Record<string, string> = {
  name_required: "name",
  sku_taken: "sku",
  barcode_taken: "barcode",
  barcode_invalid: "barcode",
  scale_code_taken: "scale_code",
  scale_code_invalid: "scale_code",
  unit_invalid: "unit",
  vat_invalid: "vat",
  qty_invalid: "stock",
};

function textOf(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

const ARABIC = /[\u0600-\u06ff]/;

/** The category of that name (English or Arabic, in any case), made when the shop has none. */
async function categoryNamed(ctx: OpContext, q: Query, name: string): Promise<number> {
  const found = await q.get<{ id: number }>(
    "SELECT id FROM categories WHERE name = ? COLLATE NOCASE OR name_ar = ? COLLATE NOCASE ORDER BY id LIMIT 1",
    [name, name],
  );
  if (found) return found.id;
  const { lastId } = await q.run("INSERT INTO categories (name, name_ar) VALUES (?, ?)", [name, ARABIC.test(name) ? name : null]);
  await writeAudit(q, ctx.actor.id, "create", "category", lastId, { name, by: "import" });
  return lastId;
}

export async function importProducts(ctx: OpContext, rows: unknown): Promise<ImportResult> {
  const { q } = ctx;
  const result: ImportResult = { created: 0, updated: 0, errors: [], notes: [] };
  for (const entry of Array.isArray(rows) ? rows : []) {
    const { row, data, makeBarcode } = (typeof entry === "object" && entry !== null ? entry : {}) as { row?: unknown; data?: unknown; makeBarcode?: unknown };
    const { stock, opening_qty, category, ...record } = (typeof data === "object" && data !== null ? data : {}) as Record<string, unknown>;
    const sheetStock = stock ?? opening_qty;
    // A savepoint per row: a row that fails half-way leaves nothing behind, its new category included.
    await q.exec("SAVEPOINT import_row");
    try {
      if (category !== undefined) {
        const name = textOf(category);
        record.category_id = name === null ? null : await categoryNamed(ctx, q, name);
      }
      const sku = textOf(record.sku);
      const barcode = textOf(record.barcode);
      const match = await q.get<{ id: number }>(
        "SELECT id FROM products WHERE (? IS NOT NULL AND sku = ?) OR (? IS NOT NULL AND barcode = ?) " +
          "ORDER BY sku = ? DESC, id LIMIT 1",
        [sku, sku, barcode, barcode, sku],
      );
      // Asked for: a product that ends up without a barcode gets an in-store one.
      if (makeBarcode === true && barcode === null && (!match || (await getProduct(q, match.id))?.barcode === null)) {
        record.barcode = await nextInstoreCode(q);
      }
      if (match) {
        const updated = await updateProduct(ctx, { id: match.id, patch: record });
        if (Number.isSafeInteger(sheetStock) && sheetStock !== updated.stock_qty && updated.unit !== "service") {
          result.notes.push({ row, field: "stock", problem: "stock_not_applied", params: { sheet: formatQty(sheetStock as number), shop: formatQty(updated.stock_qty) } });
        }
        result.updated++;
      } else {
        await createProduct(ctx, { ...record, opening_qty: sheetStock });
        result.created++;
      }
      await q.exec("RELEASE import_row");
    } catch (error) {
      await q.exec("ROLLBACK TO import_row");
      await q.exec("RELEASE import_row");
      const message = isAppError(error) ? error.code : String((error as Error)?.message ?? error);
      const field = FIELD_OF_CODE[message];
      result.errors.push(field ? { row, message, field } : { row, message });
    }
  }
  return result;
}
