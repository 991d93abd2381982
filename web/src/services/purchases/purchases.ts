// Purchases: goods received from suppliers, paid in full when recorded.
// Editing or deleting one first takes its goods back out of stock.
import { AppError, ensure, writeAudit } from "../../core/base";
import type { Query, Row } from "../../core/db/types";
import { timeRangeFilter } from "../../core/db/time_range";
import type { OpContext } from "../../core/ops/types";
import { businessDay, isValidDay, lineAmount, timestamp } from "../../core/units";
import { recordStockMovement, reverseDocumentMovements } from "../catalog";
import { documentNumber, nextSequence } from "../sales";

const LIST_LIMIT = 500;

export interface PurchaseLineInput {
  productId: number;
  qty: number;
  unitCost: number;
  expiry: string | null;
}

export interface ValidatedPurchase {
  supplierId: number | null;
  lines: (PurchaseLineInput & { lineTotal: number })[];
  total: number;
  paid: number;
  notes: string | null;
  updateCost: boolean;
}

export interface PurchaseRow {
  id: number;
  number: string;
  supplier_id: number | null;
  total: number;
  paid: number;
  notes: string | null;
  created_at: string;
}

interface OldLine {
  product_id: number;
  qty: number;
  unit_cost: number;
}

/** Checks a purchase input and works out its line totals and total. */
export function validatePurchase(input: unknown): ValidatedPurchase {
  const src = (input ?? {}) as Record<string, unknown>;
  const rawLines = Array.isArray(src.lines) ? (src.lines as Record<string, unknown>[]) : [];
  ensure(rawLines.length > 0, "cart_empty");
  let total = 0;
  const lines = rawLines.map((raw) => {
    const line = (raw ?? {}) as Record<string, unknown>;
    const qty = line.qty as number;
    const unitCost = line.unitCost as number;
    ensure(Number.isSafeInteger(qty) && qty > 0, "qty_invalid");
    ensure(Number.isSafeInteger(unitCost) && unitCost >= 0, "price_invalid");
    ensure(Number.isSafeInteger(qty * unitCost), "qty_invalid");
    const expiry = line.expiry ?? null;
    ensure(expiry === null || (typeof expiry === "string" && isValidDay(expiry)), "date_invalid");
    const lineTotal = lineAmount(qty, unitCost);
    total += lineTotal;
    return { productId: line.productId as number, qty, unitCost, expiry: expiry as string | null, lineTotal };
  });
  ensure(Number.isSafeInteger(total), "qty_invalid");
  const paid = src.paid as number;
  ensure(Number.isSafeInteger(paid) && paid >= 0 && paid <= total, "amount_invalid");
  const supplierId = src.supplierId ?? null;
  ensure(paid === total || supplierId !== null, "credit_needs_supplier");
  const notes = typeof src.notes === "string" && src.notes.trim() !== "" ? src.notes.trim() : null;
  return {
    supplierId: supplierId as number | null,
    lines,
    total,
    paid,
    notes,
    updateCost: src.updateCost === true,
  };
}

async function writePurchaseLines(
  ctx: OpContext,
  purchaseId: number,
  number: string,
  v: ValidatedPurchase,
  at: string,
): Promise<void> {
  for (const line of v.lines) {
    await ctx.q.run(
      "INSERT INTO purchase_items (purchase_id, product_id, qty, unit_cost, line_total, expiry) VALUES (?, ?, ?, ?, ?, ?)",
      [purchaseId, line.productId, line.qty, line.unitCost, line.lineTotal, line.expiry],
    );
    await recordStockMovement(ctx.q, {
      productId: line.productId,
      delta: line.qty,
      reason: "purchase",
      refType: "purchase",
      refId: purchaseId,
      userId: ctx.actor.id,
      at,
    });
  }
  if (!v.updateCost) return;
  // With several lines of one product the last line's cost wins.
  const costs = new Map<number, number>();
  for (const line of v.lines) costs.set(line.productId, line.unitCost);
  for (const [productId, cost] of costs) {
    const product = await ctx.q.get<{ price_cost: number }>("SELECT price_cost FROM products WHERE id = ?", [
      productId,
    ]);
    if (!product || product.price_cost === cost) continue;
    await ctx.q.run("UPDATE products SET price_cost = ?, updated_at = ? WHERE id = ?", [cost, at, productId]);
    await writeAudit(ctx.q, ctx.actor.id, "update", "product", productId, {
      price_cost: [product.price_cost, cost],
      via: number,
    });
  }
}

/**
 * Takes back out of stock what the purchase's movements brought in (also for
 * a product that has become a service since) and drops its lines; costs it set stay.
 */
async function undoPurchaseLines(ctx: OpContext, purchaseId: number, at: string): Promise<OldLine[]> {
  const lines = await ctx.q.all<OldLine>(
    "SELECT product_id, qty, unit_cost FROM purchase_items WHERE purchase_id = ? ORDER BY id",
    [purchaseId],
  );
  for (const productId of new Set(lines.map((line) => line.product_id))) {
    await reverseDocumentMovements(ctx.q, productId, {
      reason: "purchase",
      refType: "purchase",
      refId: purchaseId,
      userId: ctx.actor.id,
      at,
    });
  }
  await ctx.q.run("DELETE FROM purchase_items WHERE purchase_id = ?", [purchaseId]);
  return lines;
}

async function purchaseRow(q: Query, id: unknown): Promise<PurchaseRow | undefined> {
  if (!Number.isSafeInteger(id)) return undefined;
  return q.get<PurchaseRow>(
    "SELECT id, number, supplier_id, total, paid, notes, created_at FROM purchases WHERE id = ?",
    [id as number],
  );
}

/** Supplier debt is gone: whatever was stored must be paid in full. */
async function ensureFullyPaid(q: Query, id: number): Promise<void> {
  const stored = await purchaseRow(q, id);
  if (!stored || stored.paid !== stored.total) throw new AppError("credit_disabled");
}

export async function createPurchase(ctx: OpContext, input: unknown): Promise<number> {
  const v = validatePurchase(input);
  const now = ctx.clock();
  const at = timestamp(now);
  const number = documentNumber("PO", businessDay(now), await nextSequence(ctx.q, "purchase"));
  const { lastId: id } = await ctx.q.run(
    "INSERT INTO purchases (number, supplier_id, user_id, total, paid, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
    [number, v.supplierId, ctx.actor.id, v.total, v.paid, v.notes, at],
  );
  await writePurchaseLines(ctx, id, number, v, at);
  await writeAudit(ctx.q, ctx.actor.id, "create", "purchase", id, { number, total: v.total, paid: v.paid });
  await ensureFullyPaid(ctx.q, id);
  return id;
}

export async function updatePurchase(ctx: OpContext, arg: unknown): Promise<void> {
  const a = (arg ?? {}) as { id?: unknown; input?: unknown };
  const old = await purchaseRow(ctx.q, a.id);
  ensure(old, "not_found");
  const v = validatePurchase(a.input);
  const at = timestamp(ctx.clock());
  const linesBefore = await undoPurchaseLines(ctx, old.id, at);
  await ctx.q.run("UPDATE purchases SET supplier_id = ?, total = ?, paid = ?, notes = ? WHERE id = ?", [
    v.supplierId,
    v.total,
    v.paid,
    v.notes,
    old.id,
  ]);
  await writePurchaseLines(ctx, old.id, old.number, v, at);
  await writeAudit(ctx.q, ctx.actor.id, "update", "purchase", old.id, {
    number: old.number,
    total: [old.total, v.total],
    paid: [old.paid, v.paid],
    supplier_id: [old.supplier_id, v.supplierId],
    lines_before: linesBefore,
  });
  await ensureFullyPaid(ctx.q, old.id);
}

export async function deletePurchase(ctx: OpContext, id: unknown): Promise<void> {
  const old = await purchaseRow(ctx.q, id);
  ensure(old, "not_found");
  const lines = await undoPurchaseLines(ctx, old.id, timestamp(ctx.clock()));
  await ctx.q.run("DELETE FROM purchases WHERE id = ?", [old.id]);
  await writeAudit(ctx.q, ctx.actor.id, "delete", "purchase", old.id, { ...old, lines });
}

/** The purchase with its lines and their products' rows, for showing and editing. */
export async function getPurchase(q: Query, id: unknown) {
  const purchase = await purchaseRow(q, id);
  ensure(purchase, "not_found");
  const lines = await q.all(
    "SELECT product_id, qty, unit_cost, expiry FROM purchase_items WHERE purchase_id = ? ORDER BY id",
    [purchase.id],
  );
  const products = await q.all<Row>(
    "SELECT * FROM products WHERE id IN (SELECT product_id FROM purchase_items WHERE purchase_id = ?) ORDER BY id",
    [purchase.id],
  );
  return { ...purchase, lines, products };
}

export interface PurchaseListRow {
  id: number;
  number: string;
  supplier_name: string | null;
  total: number;
  paid: number;
  created_at: string;
}

export async function listPurchases(q: Query, range: { from?: unknown; to?: unknown } = {}): Promise<PurchaseListRow[]> {
  const { where, params } = timeRangeFilter("p.created_at", range);
  return q.all<PurchaseListRow>(
    "SELECT p.id, p.number, s.name AS supplier_name, p.total, p.paid, p.created_at FROM purchases p" +
      " LEFT JOIN suppliers s ON s.id = p.supplier_id" +
      (where.length ? ` WHERE ${where.join(" AND ")}` : "") +
      ` ORDER BY p.created_at DESC, p.id DESC LIMIT ${LIST_LIMIT}`,
    params,
  );
}
