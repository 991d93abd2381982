// Cash-drawer shifts: one open shift per user; the expected cash is computed, never typed.
import { ensure, requirePermission, writeAudit } from "../../core/base";
import type { Query } from "../../core/db/types";
import type { OpContext } from "../../core/ops/types";
import { timestamp } from "../../core/units";

export interface ShiftRow {
  id: number;
  opened_by: number;
  opened_at: string;
  opening_float: number;
  closed_by: number | null;
  closed_at: string | null;
  expected_cash: number | null;
  counted_cash: number | null;
  summary: string | null;
  notes: string | null;
  opened_by_name: string;
  closed_by_name: string | null;
}

export interface ShiftFigures {
  from: string;
  to: string;
  invoices: number;
  returns: number;
  salesTotal: number;
  returnsTotal: number;
  cashSales: number;
  cardSales: number;
  mobileSales: number;
  creditSales: number;
  cashRefunds: number;
  cashCollections: number;
  cashPaidOut: number;
  openingFloat: number;
  expectedCash: number;
}

const SHIFT_SELECT =
  "SELECT s.*, uo.display_name AS opened_by_name, uc.display_name AS closed_by_name FROM shifts s" +
  " JOIN users uo ON uo.id = s.opened_by LEFT JOIN users uc ON uc.id = s.closed_by";

type ShiftBase = Pick<ShiftRow, "opened_by" | "opened_at" | "opening_float" | "closed_at">;

function isMoneyCount(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 0;
}

async function shiftById(q: Query, id: number): Promise<ShiftRow | undefined> {
  return q.get<ShiftRow>(`${SHIFT_SELECT} WHERE s.id = ?`, [id]);
}

async function openShiftOf(q: Query, userId: number): Promise<ShiftRow | undefined> {
  return q.get<ShiftRow>(`${SHIFT_SELECT} WHERE s.opened_by = ? AND s.closed_at IS NULL ORDER BY s.id DESC LIMIT 1`, [
    userId,
  ]);
}

/**
 * The shift's figures from the documents as they are now: the opener's
 * completed documents created from its opening up to, not including, its
 * closing; an open shift's run on from its opening. A document made in the
 * millisecond one shift closes and the next opens belongs to the next alone.
 */
export async function shiftFigures(q: Query, shift: ShiftBase, now: Date): Promise<ShiftFigures> {
  const from = shift.opened_at;
  const to = shift.closed_at ?? timestamp(now);
  // Open: no upper bound, so a document of this very millisecond is not left out.
  const until = shift.closed_at ?? "9999-12-31T23:59:59.999Z";
  const window = [shift.opened_by, from, until];
  const docs = (await q.get<Record<string, number>>(
    `SELECT
       COALESCE(SUM(kind = 'sale'), 0) AS invoices,
       COALESCE(SUM(kind = 'return'), 0) AS returns,
       COALESCE(SUM(CASE WHEN kind = 'sale' THEN total END), 0) AS salesTotal,
       COALESCE(SUM(CASE WHEN kind = 'return' THEN total END), 0) AS returnsTotal
     FROM invoices
     WHERE status = 'completed' AND user_id = ? AND created_at >= ? AND created_at < ?`,
    window,
  ))!;
  const pay = (await q.get<Record<string, number>>(
    `SELECT
       COALESCE(SUM(CASE WHEN i.kind = 'sale' AND p.method = 'cash' THEN p.amount END), 0) AS cashSales,
       COALESCE(SUM(CASE WHEN i.kind = 'sale' AND p.method = 'card' THEN p.amount END), 0) AS cardSales,
       COALESCE(SUM(CASE WHEN i.kind = 'sale' AND p.method = 'mobile' THEN p.amount END), 0) AS mobileSales,
       COALESCE(SUM(CASE WHEN i.kind = 'sale' AND p.method = 'credit' THEN p.amount END), 0) AS creditSales,
       COALESCE(SUM(CASE WHEN i.kind = 'return' AND p.method = 'cash' THEN p.amount END), 0) AS cashRefunds
     FROM invoices i JOIN invoice_payments p ON p.invoice_id = i.id
     WHERE i.status = 'completed' AND i.user_id = ? AND i.created_at >= ? AND i.created_at < ?`,
    window,
  ))!;
  const cashIn = async (table: string) =>
    (await q.get<{ v: number }>(
      `SELECT COALESCE(SUM(amount), 0) AS v FROM ${table}
       WHERE method = 'cash' AND user_id = ? AND created_at >= ? AND created_at < ?`,
      window,
    ))!.v;
  const cashCollections = await cashIn("customer_payments");
  const cashPaidOut = await cashIn("supplier_payments");
  const openingFloat = shift.opening_float;
  return {
    from,
    to,
    invoices: docs.invoices,
    returns: docs.returns,
    salesTotal: docs.salesTotal,
    returnsTotal: docs.returnsTotal,
    cashSales: pay.cashSales,
    cardSales: pay.cardSales,
    mobileSales: pay.mobileSales,
    creditSales: pay.creditSales,
    cashRefunds: pay.cashRefunds,
    cashCollections,
    cashPaidOut,
    openingFloat,
    expectedCash: openingFloat + pay.cashSales - pay.cashRefunds + cashCollections - cashPaidOut,
  };
}

/** The actor's open shift, or null. */
export async function currentShift(ctx: OpContext): Promise<ShiftRow | null> {
  return (await openShiftOf(ctx.q, ctx.actor.id)) ?? null;
}

export async function openShift(ctx: OpContext, openingFloat: unknown): Promise<ShiftRow> {
  ensure(isMoneyCount(openingFloat), "amount_invalid");
  ensure(!(await openShiftOf(ctx.q, ctx.actor.id)), "shift_open");
  const { lastId } = await ctx.q.run("INSERT INTO shifts (opened_by, opened_at, opening_float) VALUES (?, ?, ?)", [
    ctx.actor.id,
    timestamp(ctx.clock()),
    openingFloat,
  ]);
  await writeAudit(ctx.q, ctx.actor.id, "shift_open", "shift", lastId, { float: openingFloat });
  return (await shiftById(ctx.q, lastId))!;
}

/** Closes the actor's own shift, storing the figures the closing report prints. */
export async function closeShift(ctx: OpContext, countedCash: unknown): Promise<ShiftRow> {
  ensure(isMoneyCount(countedCash), "amount_invalid");
  const shift = await openShiftOf(ctx.q, ctx.actor.id);
  ensure(shift, "shift_none");
  const now = ctx.clock();
  const figures = await shiftFigures(ctx.q, { ...shift, closed_at: timestamp(now) }, now);
  await ctx.q.run(
    `UPDATE shifts SET closed_by = ?, closed_at = ?, expected_cash = ?, counted_cash = ?, summary = ?, notes = NULL
     WHERE id = ?`,
    [ctx.actor.id, figures.to, figures.expectedCash, countedCash, JSON.stringify(figures), shift.id],
  );
  await writeAudit(ctx.q, ctx.actor.id, "shift_close", "shift", shift.id, {
    expected: figures.expectedCash,
    counted: countedCash,
    diff: countedCash - figures.expectedCash,
  });
  return (await shiftById(ctx.q, shift.id))!;
}

/** Figures computed again from today's data; another user's shift needs "reports". */
export async function shiftSummary(ctx: OpContext, shiftId: unknown): Promise<ShiftFigures> {
  const shift = Number.isSafeInteger(shiftId) ? await shiftById(ctx.q, shiftId as number) : undefined;
  ensure(shift, "not_found");
  if (shift.opened_by !== ctx.actor.id) requirePermission(ctx.actor, "reports");
  return shiftFigures(ctx.q, shift, ctx.clock());
}

export async function listShifts(ctx: OpContext): Promise<ShiftRow[]> {
  return ctx.q.all<ShiftRow>(`${SHIFT_SELECT} ORDER BY s.id DESC LIMIT 60`);
}

