// Sending a sale to the core. When a LAN device loses the answer ("network",
// "lan_busy") the sale may have been recorded all the same: look for it
// before anyone pays again.
import type { Api, FullInvoice, InvoiceRow } from "../../api";
import { timestamp } from "../../core/units";
import { isAppError } from "../../i18n/errors";
import { checkoutLines, type Cart } from "./cart";
import type { Payment } from "./payment_dialog";

const UNKNOWN_OUTCOME = new Set(["network", "lan_busy"]);
/** The main station's clock may run a little behind this device's. */
const CLOCK_SLACK_MS = 2 * 60_000;
const LOOKUP_LIMIT = 50;

export function outcomeUnknown(err: unknown): boolean {
  return isAppError(err) && UNKNOWN_OUTCOME.has(err.code);
}

/** A sale whose answer was lost: who sent it, when, and for how much. */
export interface PendingSale {
  userId: number;
  sentAt: Date;
  total: number;
}

/**
 * The newest completed sale of this cashier since the request with the same
 * total that this till has not shown yet, or nothing.
 */
export async function findRecordedSale(api: Api, pending: PendingSale, shown: ReadonlySet<string>): Promise<FullInvoice | null> {
  const from = timestamp(new Date(pending.sentAt.getTime() - CLOCK_SLACK_MS));
  const rows = (await api.listInvoices({ from, limit: LOOKUP_LIMIT })) as InvoiceRow[];
  const match = rows.find(
    (r) => r.kind === "sale" && r.status === "completed" && r.user_id === pending.userId && r.total === pending.total && !shown.has(r.number),
  );
  return match ? ((await api.getInvoice(match.id)) as FullInvoice | null) : null;
}

export class SaleSender {
  /** A sale sent whose outcome is not known yet; the next try looks for it first. */
  private pending: PendingSale | null = null;
  /** Numbers of the sales this till has shown, never taken for a lost answer. */
  private readonly shown = new Set<string>();

  constructor(
    private readonly userId: number,
    private readonly clock: () => Date = () => new Date(),
  ) {}

  async send(api: Api, cart: Cart, payments: readonly Payment[], total: number): Promise<FullInvoice> {
    if (this.pending) {
      const found = await findRecordedSale(api, this.pending, this.shown);
      if (found) return this.done(found);
      this.pending = null;
    }
    const sent: PendingSale = { userId: this.userId, sentAt: this.clock(), total };
    try {
      const invoice = (await api.checkout({
        lines: checkoutLines(cart),
        invoiceDiscount: cart.invoiceDiscount,
        customerId: cart.customer?.id ?? null,
        payments: payments.map((p) => ({ method: p.method, amount: p.amount, reference: p.reference ?? null })),
      })) as FullInvoice;
      return this.done(invoice);
    } catch (err) {
      if (!outcomeUnknown(err)) throw err;
      this.pending = sent;
      let found: FullInvoice | null = null;
      try {
        found = await findRecordedSale(api, sent, this.shown);
      } catch {
        // Still unreachable: the next try looks again before sending.
      }
      if (found) return this.done(found);
      throw err;
    }
  }

  private done(invoice: FullInvoice): FullInvoice {
    this.pending = null;
    this.shown.add(invoice.number);
    return invoice;
  }
}
