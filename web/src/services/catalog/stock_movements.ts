// The only way stock changes: one movement per change, with its reason and the
// document that caused it. Services are never stocked.
import type { Query } from "../../core/db";
import { AppError } from "../../core/base";

export const MOVEMENT_REASONS = ["sale", "return", "purchase", "adjustment", "waste", "opening"] as const;
export type MovementReason = (typeof MOVEMENT_REASONS)[number];
export type MovementRefType = "invoice" | "purchase" | "void";

export interface StockMovement {
  productId: number;
  /** Signed Quantity added to the stock; never 0. */
  delta: number;
  reason: MovementReason;
  refType?: MovementRefType | null;
  refId?: number | null;
  userId: number;
  /** Timestamp of the movement. */
  at: string;
}

export async function recordStockMovement(q: Query, m: StockMovement): Promise<void> {
  if (!Number.isSafeInteger(m.delta) || m.delta === 0) throw new AppError("qty_invalid");
  if (!Number.isSafeInteger(m.productId)) throw new AppError("not_found");
  const product = await q.get<{ unit: string }>("SELECT unit FROM products WHERE id = ?", [m.productId]);
  if (!product) throw new AppError("not_found");
  if (product.unit === "service") return;
  await writeMovement(q, m);
}

/**
 * Takes back what a document's movements put into a product's stock, whatever
 * the product's unit is now: stock that a document brought in while the product
 * was stocked leaves with the document, and a document that brought none takes none.
 */
export async function reverseDocumentMovements(
  q: Query,
  productId: number,
  m: Omit<StockMovement, "productId" | "delta"> & { refType: MovementRefType; refId: number },
): Promise<void> {
  const row = await q.get<{ net: number | null }>(
    "SELECT SUM(delta) AS net FROM stock_movements WHERE product_id = ? AND ref_type = ? AND ref_id = ?",
    [productId, m.refType, m.refId],
  );
  const net = row?.net ?? 0;
  if (net !== 0) await writeMovement(q, { ...m, productId, delta: -net });
}

async function writeMovement(q: Query, m: StockMovement): Promise<void> {
  const updated = await q.run("UPDATE products SET stock_qty = stock_qty + ? WHERE id = ?", [
    m.delta,
    m.productId,
  ]);
  if (updated.changes !== 1) throw new AppError("not_found");
  await q.run(
    "INSERT INTO stock_movements (product_id, delta, reason, ref_type, ref_id, user_id, created_at) " +
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
    [m.productId, m.delta, m.reason, m.refType ?? null, m.refId ?? null, m.userId, m.at],
  );
}
