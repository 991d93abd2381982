// Sending a sale to the core. When its answer is lost ("network", "lan_busy")
// the sale may have been recorded all the same: the same request goes again
// with the same request key, and the main station answers the recorded sale
// instead of making a second one.
import { newRequestKey, type Api, type CheckoutArg, type FullInvoice } from "../../api";
import { isAppError } from "../../i18n/errors";
import { checkoutLines, type Cart } from "./cart";
import type { Payment } from "./payment_dialog";

const ANSWER_LOST = new Set(["network", "lan_busy"]);
/** Tries again at once after a lost answer, before the cashier is told. */
const RETRIES = 1;

export function outcomeUnknown(err: unknown): boolean {
  return isAppError(err) && ANSWER_LOST.has(err.code);
}

export class SaleSender {
  /** The request whose answer was lost, and its key: sent again unchanged, it is answered once. */
  private pending: { request: string; key: string } | null = null;

  async send(api: Api, cart: Cart, payments: readonly Payment[]): Promise<FullInvoice> {
    const arg: CheckoutArg = {
      lines: checkoutLines(cart),
      invoiceDiscount: cart.invoiceDiscount,
      customerId: cart.customer?.id ?? null,
      payments: payments.map((p) => ({ method: p.method, amount: p.amount, reference: p.reference ?? null })),
    };
    const request = JSON.stringify(arg);
    // A cart changed since is another sale, with a key of its own.
    const requestKey = this.pending?.request === request ? this.pending.key : newRequestKey();
    this.pending = { request, key: requestKey };
    for (let attempt = 0; ; attempt++) {
      try {
        const invoice = await api.checkout({ ...arg, requestKey });
        this.pending = null;
        return invoice;
      } catch (err) {
        if (!outcomeUnknown(err)) {
          this.pending = null;
          throw err;
        }
        if (attempt >= RETRIES) throw err;
      }
    }
  }
}
