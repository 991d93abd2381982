// Cash-drawer shifts: one open shift per user; the expected cash is computed, never typed.
import { ensure, requirePermission, writeAudit } from "../../core/base";
import type { Query } from "../../core/db/types";
import type { OpContext } from "../../core/ops/types";
import { isValidDay, rangeBounds, timestamp } from "../../core/units";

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

/** Cash put into or taken out of the drawer besides sales, as the Z report lists it. */
export interface DrawerMoveLine {
  direction: "in" | "out";
  amount: number;
  reason: string;
  created_at: string;
  /** The expense category when the pay-out was recorded as an expense too. */
  expenseCategory: string | null;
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
  /** Cash paid to suppliers. */
  cashPaidOut: number;
  /** Cash put into the drawer (pay in), and taken out of it (pay out). */
  drawerIn: number;
  drawerOut: number;
  moves: DrawerMoveLine[];
  /** VAT and discounts of the completed sales less those of the completed returns. */
  vat: number;
  discounts: number;
  /** Sales of the shift that are void now, and their totals. */
  voids: number;
  voidsTotal: number;
  /** How often the drawer was opened without a sale. */
  drawerOpens: number;
  openingFloat: number;
  expectedCash: number;
}

/** The parts of the figures that make up the cash a drawer should hold. */
export type CashParts = Pick<
  ShiftFigures,
  "openingFloat" | "cashSales" | "cashRefunds" | "cashCollections" | "cashPaidOut" | "drawerIn" | "drawerOut"
>;

/** What the drawer should hold: every cash movement of the shift on top of the opening cash. */
export function expectedCashOf(f: CashParts): number {
  return f.openingFloat + f.cashSales - f.cashRefunds + f.cashCollections - f.cashPaidOut + f.drawerIn - f.drawerOut;
}

/** +1 for a sale, −1 for a return. */
const SIGN = "(CASE WHEN kind = 'sale' THEN 1 ELSE -1 END)";

/** The audit action of the drawer opened without a sale; the entry names the opener's shift. */
export const DRAWER_OPEN_ACTION = "drawer_open";

const SHIFT_SELECT =
  "SELECT s.*, uo.display_name AS opened_by_name, uc.display_name AS closed_by_name FROM shifts s" +
  " JOIN users uo ON uo.id = s.opened_by LEFT JOIN users uc ON uc.id = s.closed_by";

type ShiftBase = Pick<ShiftRow, "id" | "opened_by" | "opened_at" | "opening_float" | "closed_at">;

export function isMoneyCount(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 0;
}

async function shiftById(q: Query, id: number): Promise<ShiftRow | undefined> {
  return q.get<ShiftRow>(`${SHIFT_SELECT} WHERE s.id = ?`, [id]);
}

export async function openShiftOf(q: Query, userId: number): Promise<ShiftRow | undefined> {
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
       COALESCE(SUM(kind = 'sale' AND status = 'completed'), 0) AS invoices,
       COALESCE(SUM(kind = 'return' AND status = 'completed'), 0) AS returns,
       COALESCE(SUM(CASE WHEN kind = 'sale' AND status = 'completed' THEN total END), 0) AS salesTotal,
       COALESCE(SUM(CASE WHEN kind = 'return' AND status = 'completed' THEN total END), 0) AS returnsTotal,
       COALESCE(SUM(CASE WHEN status = 'completed' THEN ${SIGN} * vat_total END), 0) AS vat,
       COALESCE(SUM(CASE WHEN status = 'completed' THEN ${SIGN} * discount END), 0) AS discounts,
       COALESCE(SUM(kind = 'sale' AND status = 'void'), 0) AS voids,
       COALESCE(SUM(CASE WHEN kind = 'sale' AND status = 'void' THEN total END), 0) AS voidsTotal
     FROM invoices
     WHERE user_id = ? AND created_at >= ? AND created_at < ?`,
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
  const moves = await q.all<DrawerMoveLine>(
    `SELECT m.direction, m.amount, m.reason, m.created_at, e.category AS expenseCategory
     FROM drawer_moves m LEFT JOIN expenses e ON e.drawer_move_id = m.id
     WHERE m.shift_id = ? ORDER BY m.id`,
    [shift.id],
  );
  const moved = (direction: DrawerMoveLine["direction"]) =>
    moves.reduce((sum, m) => sum + (m.direction === direction ? m.amount : 0), 0);
  const opens = (await q.get<{ n: number }>(
    "SELECT COUNT(*) AS n FROM audit_log WHERE entity = 'shift' AND entity_id = ? AND action = ?",
    [shift.id, DRAWER_OPEN_ACTION],
  ))!.n;
  const parts: CashParts = {
    openingFloat: shift.opening_float,
    cashSales: pay.cashSales,
    cashRefunds: pay.cashRefunds,
    cashCollections: await cashIn("customer_payments"),
    cashPaidOut: await cashIn("supplier_payments"),
    drawerIn: moved("in"),
    drawerOut: moved("out"),
  };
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
    cashCollections: parts.cashCollections,
    cashPaidOut: parts.cashPaidOut,
    drawerIn: parts.drawerIn,
    drawerOut: parts.drawerOut,
    moves,
    vat: docs.vat,
    discounts: docs.discounts,
    voids: docs.voids,
    voidsTotal: docs.voidsTotal,
    drawerOpens: opens,
    openingFloat: parts.openingFloat,
    expectedCash: expectedCashOf(parts),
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

const RANGE_LIMIT = 1000;

/**
 * The 60 newest shifts, or with a range of business days the shifts opened in
 * it (the report workbook's sheet), newest first.
 */
export async function listShifts(ctx: OpContext, range?: unknown): Promise<ShiftRow[]> {
  if (range === undefined || range === null) return ctx.q.all<ShiftRow>(`${SHIFT_SELECT} ORDER BY s.id DESC LIMIT 60`);
  const r = range as Record<string, unknown>;
  ensure(typeof r.fromDay === "string" && isValidDay(r.fromDay), "date_invalid");
  ensure(typeof r.toDay === "string" && isValidDay(r.toDay), "date_invalid");
  const [start, end] = rangeBounds({ fromDay: r.fromDay, toDay: r.toDay });
  return ctx.q.all<ShiftRow>(
    `${SHIFT_SELECT} WHERE s.opened_at >= ? AND s.opened_at < ? ORDER BY s.id DESC LIMIT ${RANGE_LIMIT}`,
    [start, end],
  );
}


/** The drawers in use now: how many shifts are open and the cash they should hold together. */
export async function openDrawers(q: Query, now: Date): Promise<{ shifts: number; expectedCash: number }> {
  const open = await q.all<ShiftRow>(`${SHIFT_SELECT} WHERE s.closed_at IS NULL ORDER BY s.id`);
  let expectedCash = 0;
  for (const shift of open) expectedCash += (await shiftFigures(q, shift, now)).expectedCash;
  return { shifts: open.length, expectedCash };
}
