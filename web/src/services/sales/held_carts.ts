// Carts parked at the till; any user may take any held cart back.
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { AppError } from "../../core/base";
import { isQtyForUnit, timestamp } from "../../core/units";
import { argFields } from "../../core/ops";

export const MAX_LABEL_CHARS = 60;
export const MAX_PAYLOAD_CHARS = 200000;

export interface HeldCartRow {
  id: number;
  label: string;
  payload: string;
  created_at: string;
}

/** A held line of a product sold in whole units holds whole units, as the sale would. */
async function ensureWholeCountedUnits(ctx: OpContext, cart: unknown): Promise<void> {
  const lines = (cart as { lines?: unknown } | null)?.lines;
  if (!Array.isArray(lines)) return;
  for (const line of lines) {
    const { productId, qty } = argFields(line);
    if (qty === undefined) continue;
    const product = Number.isSafeInteger(productId)
      ? await ctx.q.get<{ unit: string }>("SELECT unit FROM products WHERE id = ?", [productId as number])
      : undefined;
    if (!isQtyForUnit(qty, product?.unit ?? "kg")) throw new AppError("qty_invalid");
  }
}

export async function holdCart(ctx: OpContext, arg: { label?: unknown; cart?: unknown }): Promise<number> {
  const label = arg.label ?? "";
  if (typeof label !== "string" || label.length > MAX_LABEL_CHARS) throw new AppError("invalid");
  const payload = arg.cart === undefined ? undefined : JSON.stringify(arg.cart);
  if (payload === undefined || payload.length > MAX_PAYLOAD_CHARS) throw new AppError("invalid");
  await ensureWholeCountedUnits(ctx, arg.cart);
  const { lastId } = await ctx.q.run(
    "INSERT INTO held_carts (label, payload, user_id, created_at) VALUES (?, ?, ?, ?)",
    [label.trim() === "" ? "—" : label.trim(), payload, ctx.actor.id, timestamp(ctx.clock())],
  );
  return lastId;
}

export function listHeld(q: Query): Promise<HeldCartRow[]> {
  return q.all<HeldCartRow>("SELECT id, label, payload, created_at FROM held_carts ORDER BY created_at DESC, id DESC");
}

export async function takeHeld(q: Query, id: unknown): Promise<unknown> {
  const held = Number.isSafeInteger(id)
    ? await q.get<{ payload: string }>("SELECT payload FROM held_carts WHERE id = ?", [id as number])
    : undefined;
  if (!held) throw new AppError("not_found");
  await q.run("DELETE FROM held_carts WHERE id = ?", [id as number]);
  return JSON.parse(held.payload);
}
