// The shop's expenses: outgoings by category that reduce profit. They are paid
// outside the shifts' drawers, except a drawer pay-out recorded as an expense.
import { ensure, writeAudit } from "../../core/base";
import type { Query } from "../../core/db/types";
import { timeRangeFilter } from "../../core/db/time_range";
import type { OpContext } from "../../core/ops/types";
import { timestamp } from "../../core/units";

/** The categories the screens offer, in their order; the core accepts any text. */
export const EXPENSE_CATEGORIES = [
  "rent",
  "salaries",
  "utilities",
  "transport",
  "maintenance",
  "supplies",
  "other",
] as const;

const LIST_LIMIT = 1000;

export interface ExpenseRow {
  id: number;
  category: string;
  amount: number;
  notes: string | null;
  username: string;
  display_name: string;
  created_at: string;
  /** 1 when paid out of a shift's drawer (a pay-out recorded as this expense). */
  from_drawer: number;
}

interface ExpenseInput {
  category: string;
  amount: number;
  notes: string | null;
}

function validateExpense(arg: unknown): ExpenseInput {
  const src = (arg ?? {}) as Record<string, unknown>;
  const category = typeof src.category === "string" ? src.category.trim() : "";
  ensure(category !== "", "category_required");
  const amount = src.amount;
  ensure(Number.isSafeInteger(amount) && (amount as number) > 0, "amount_invalid");
  const notes = typeof src.notes === "string" && src.notes.trim() !== "" ? src.notes.trim() : null;
  return { category, amount: amount as number, notes };
}

export async function addExpense(ctx: OpContext, arg: unknown): Promise<number> {
  const e = validateExpense(arg);
  const { lastId } = await ctx.q.run(
    "INSERT INTO expenses (category, amount, notes, user_id, created_at) VALUES (?, ?, ?, ?, ?)",
    [e.category, e.amount, e.notes, ctx.actor.id, timestamp(ctx.clock())],
  );
  await writeAudit(ctx.q, ctx.actor.id, "create", "expense", lastId, { category: e.category, amount: e.amount });
  return lastId;
}

async function existingExpense(q: Query, id: unknown) {
  const row = Number.isSafeInteger(id)
    ? await q.get<{ id: number; category: string; amount: number; notes: string | null }>(
        "SELECT id, category, amount, notes FROM expenses WHERE id = ?",
        [id as number],
      )
    : undefined;
  ensure(row, "not_found");
  return row;
}

/** Changes category, amount and notes; the date and the recording user stay. */
export async function updateExpense(ctx: OpContext, arg: unknown): Promise<void> {
  const e = validateExpense(arg);
  const old = await existingExpense(ctx.q, (arg as { id?: unknown }).id);
  await ctx.q.run("UPDATE expenses SET category = ?, amount = ?, notes = ? WHERE id = ?", [
    e.category,
    e.amount,
    e.notes,
    old.id,
  ]);
  await writeAudit(ctx.q, ctx.actor.id, "update", "expense", old.id, {
    category: [old.category, e.category],
    amount: [old.amount, e.amount],
  });
}

export async function deleteExpense(ctx: OpContext, id: unknown): Promise<void> {
  const old = await existingExpense(ctx.q, id);
  await ctx.q.run("DELETE FROM expenses WHERE id = ?", [old.id]);
  await writeAudit(ctx.q, ctx.actor.id, "delete", "expense", old.id, {
    category: old.category,
    amount: old.amount,
    notes: old.notes,
  });
}

/** Newest first; `from` and `to` are the half-open bounds of the chosen days. */
export async function listExpenses(q: Query, range: { from?: unknown; to?: unknown } = {}): Promise<ExpenseRow[]> {
  const { where, params } = timeRangeFilter("e.created_at", range);
  return q.all<ExpenseRow>(
    "SELECT e.id, e.category, e.amount, e.notes, u.username, u.display_name, e.created_at, e.drawer_move_id IS NOT NULL AS from_drawer FROM expenses e" +
      " JOIN users u ON u.id = e.user_id" +
      (where.length ? ` WHERE ${where.join(" AND ")}` : "") +
      ` ORDER BY e.id DESC LIMIT ${LIST_LIMIT}`,
    params,
  );
}
