// Cash into and out of the drawer besides sales: a pay-in (change brought in)
// or a pay-out (a delivery paid from the till, which may be an expense too),
// and the drawer opened without a sale. Each belongs to the user's own open shift.
import { ensure, writeAudit } from "../../core/base";
import type { OpContext } from "../../core/ops/types";
import { timestamp } from "../../core/units";
import { DRAWER_OPEN_ACTION, openShiftOf, shiftFigures } from "./shifts";

export const DRAWER_REASON_MAX = 200;

export interface DrawerMoveRow {
  id: number;
  shift_id: number;
  direction: "in" | "out";
  amount: number;
  reason: string;
  /** The expense recorded with a pay-out, when it was one. */
  expense_id: number | null;
  created_at: string;
}

interface MoveInput {
  direction: "in" | "out";
  amount: number;
  reason: string;
  expenseCategory: string | null;
}

function readMove(arg: unknown): MoveInput {
  const src = (typeof arg === "object" && arg !== null ? arg : {}) as Record<string, unknown>;
  ensure(src.direction === "in" || src.direction === "out", "invalid");
  ensure(Number.isSafeInteger(src.amount) && (src.amount as number) > 0, "amount_invalid");
  const reason = typeof src.reason === "string" ? src.reason.trim() : "";
  ensure(reason !== "", "reason_required");
  ensure(reason.length <= DRAWER_REASON_MAX, "invalid");
  let expenseCategory: string | null = null;
  if (src.expenseCategory !== undefined && src.expenseCategory !== null) {
    // Only cash going out can pay an expense.
    ensure(src.direction === "out" && typeof src.expenseCategory === "string", "invalid");
    expenseCategory = src.expenseCategory.trim();
    ensure(expenseCategory !== "", "category_required");
  }
  return { direction: src.direction, amount: src.amount as number, reason, expenseCategory };
}

/**
 * Records a pay-in or pay-out in the actor's own open shift. A pay-out never
 * takes more than the drawer should hold; marked as an expense, it is also
 * recorded among the shop's expenses as paid from the drawer.
 */
export async function drawerMove(ctx: OpContext, arg: unknown): Promise<DrawerMoveRow> {
  const { q, actor } = ctx;
  const move = readMove(arg);
  const shift = await openShiftOf(q, actor.id);
  ensure(shift, "shift_none");
  const now = ctx.clock();
  if (move.direction === "out") {
    const available = (await shiftFigures(q, shift, now)).expectedCash;
    ensure(move.amount <= available, "drawer_short", { available: Math.max(available, 0) });
  }
  const at = timestamp(now);
  const { lastId } = await q.run(
    "INSERT INTO drawer_moves (shift_id, user_id, direction, amount, reason, created_at) VALUES (?, ?, ?, ?, ?, ?)",
    [shift.id, actor.id, move.direction, move.amount, move.reason, at],
  );
  let expenseId: number | null = null;
  if (move.expenseCategory !== null) {
    ({ lastId: expenseId } = await q.run(
      "INSERT INTO expenses (category, amount, notes, user_id, created_at, drawer_move_id) VALUES (?, ?, ?, ?, ?, ?)",
      [move.expenseCategory, move.amount, move.reason, actor.id, at, lastId],
    ));
  }
  await writeAudit(q, actor.id, `drawer_${move.direction}`, "shift", shift.id, {
    move: lastId,
    amount: move.amount,
    reason: move.reason,
    ...(expenseId !== null ? { expense: expenseId, category: move.expenseCategory } : {}),
  });
  return {
    id: lastId,
    shift_id: shift.id,
    direction: move.direction,
    amount: move.amount,
    reason: move.reason,
    expense_id: expenseId,
    created_at: at,
  };
}

/**
 * The record of the drawer opened without a sale, written before the station
 * pulses it; the entry names the opener's open shift, whose Z report counts it.
 */
export async function openDrawer(ctx: OpContext): Promise<void> {
  const shift = await openShiftOf(ctx.q, ctx.actor.id);
  await writeAudit(ctx.q, ctx.actor.id, DRAWER_OPEN_ACTION, "shift", shift?.id ?? null);
}
