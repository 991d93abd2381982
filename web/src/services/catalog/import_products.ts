// Importing spreadsheet rows: each row creates or updates one product; a bad
// row is recorded and the next one runs.
import type { OpContext } from "../../core/ops";
import { isAppError } from "../../core/base";
import { createProduct, updateProduct } from "./products";

export interface ImportResult {
  created: number;
  updated: number;
  errors: { row: unknown; message: string }[];
}

function textOf(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

export async function importProducts(ctx: OpContext, rows: unknown): Promise<ImportResult> {
  const { q } = ctx;
  const result: ImportResult = { created: 0, updated: 0, errors: [] };
  for (const entry of Array.isArray(rows) ? rows : []) {
    const { row, data } = (typeof entry === "object" && entry !== null ? entry : {}) as { row?: unknown; data?: unknown };
    const record = (typeof data === "object" && data !== null ? data : {}) as Record<string, unknown>;
    // A savepoint per row: a row that fails half-way leaves nothing behind.
    await q.exec("SAVEPOINT import_row");
    try {
      const sku = textOf(record.sku);
      const barcode = textOf(record.barcode);
      const match = await q.get<{ id: number }>(
        "SELECT id FROM products WHERE (? IS NOT NULL AND sku = ?) OR (? IS NOT NULL AND barcode = ?) " +
          "ORDER BY sku = ? DESC, id LIMIT 1",
        [sku, sku, barcode, barcode, sku],
      );
      if (match) {
        const { opening_qty: _ignored, ...patch } = record;
        await updateProduct(ctx, { id: match.id, patch });
        result.updated++;
      } else {
        await createProduct(ctx, record);
        result.created++;
      }
      await q.exec("RELEASE import_row");
    } catch (error) {
      await q.exec("ROLLBACK TO import_row");
      await q.exec("RELEASE import_row");
      result.errors.push({ row, message: isAppError(error) ? error.code : String((error as Error)?.message ?? error) });
    }
  }
  return result;
}
