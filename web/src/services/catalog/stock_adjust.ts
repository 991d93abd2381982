// Manual stock corrections: adjustments, waste and stock counts.
import type { OpContext } from "../../core/ops";
import { AppError, writeAudit } from "../../core/base";
import { timestamp } from "../../core/units";
import { getProduct } from "./products";
import { MOVEMENT_REASONS, recordStockMovement, type MovementReason } from "./stock_movements";

export interface StockAdjustment {
  productId: unknown;
  delta: unknown;
  reason: unknown;
  note?: unknown;
}

export async function adjustStock(ctx: OpContext, arg: StockAdjustment): Promise<void> {
  const { q, actor } = ctx;
  const { productId, delta, reason } = arg;
  if (typeof reason !== "string" || !(MOVEMENT_REASONS as readonly string[]).includes(reason)) {
    throw new AppError("invalid");
  }
  if (reason === "waste" && !((delta as number) < 0)) throw new AppError("qty_invalid");
  await recordStockMovement(q, {
    productId: productId as number,
    delta: delta as number,
    reason: reason as MovementReason,
    userId: actor.id,
    at: timestamp(ctx.clock()),
  });
  const note = typeof arg.note === "string" ? arg.note : null;
  await writeAudit(q, actor.id, "adjust", "stock", productId as number, { delta, reason, note });
}

/** A stock count: one adjustment by the difference, nothing when the count matches. */
export async function setCountedStock(ctx: OpContext, arg: { id: unknown; counted: unknown }): Promise<void> {
  const product = await getProduct(ctx.q, arg.id);
  if (!product) throw new AppError("not_found");
  if (!Number.isSafeInteger(arg.counted)) throw new AppError("qty_invalid");
  const delta = (arg.counted as number) - product.stock_qty;
  if (delta === 0) return;
  await adjustStock(ctx, { productId: product.id, delta, reason: "adjustment", note: "stocktake" });
}
