// Voiding an invoice: its goods move back, and it drops out of every figure.
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { AppError, writeAudit } from "../../core/base";
import { timestamp } from "../../core/units";
import { recordStockMovement } from "../catalog/stock_movements";
import { adjustCustomerBalance } from "./customer_balance";
import { getInvoice } from "./invoices";

/** When the balances were last reset to 0, or "" when they never were. */
async function balancesResetAt(q: Query): Promise<string> {
  const row = await q.get<{ at: string | null }>(
    "SELECT MAX(created_at) AS at FROM audit_log WHERE action = 'reset' AND entity = 'balances'",
  );
  return row?.at ?? "";
}

export async function voidInvoice(ctx: OpContext, arg: { id?: unknown; reason?: unknown }): Promise<void> {
  const { q, actor } = ctx;
  const reason = typeof arg.reason === "string" ? arg.reason.trim() : "";
  if (reason.length < 3) throw new AppError("reason_required");
  const invoice = await getInvoice(q, arg.id);
  if (!invoice || invoice.status !== "completed") throw new AppError("void_not_allowed");
  if (invoice.kind === "sale") {
    const returned = await q.get(
      "SELECT 1 FROM invoices WHERE original_invoice_id = ? AND kind = 'return' AND status = 'completed'",
      [invoice.id],
    );
    if (returned) throw new AppError("void_has_returns");
  }

  const sign = invoice.kind === "sale" ? 1 : -1;
  const now = timestamp(ctx.clock());
  for (const item of invoice.items) {
    await recordStockMovement(q, {
      productId: item.product_id,
      delta: sign * item.qty,
      reason: "adjustment",
      refType: "void",
      refId: invoice.id,
      userId: actor.id,
      at: now,
    });
  }
  // Credit recorded before every balance was reset to 0 (when credit was
  // removed) is in no balance any more: voiding it leaves the balance alone.
  const creditPaid = invoice.payments.filter((p) => p.method === "credit").reduce((sum, p) => sum + p.amount, 0);
  if (creditPaid > 0 && invoice.customer_id !== null && invoice.created_at > (await balancesResetAt(q))) {
    await adjustCustomerBalance(q, invoice.customer_id, -sign * creditPaid);
  }
  await q.run("UPDATE invoices SET status = 'void' WHERE id = ?", [invoice.id]);
  await writeAudit(q, actor.id, "void", "invoice", invoice.id, { number: invoice.number, total: invoice.total, reason });
}
