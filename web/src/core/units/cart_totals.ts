// The cart totals rule: the core prices a sale with it and the till shows its
// live totals with the same function. Pure: no database, no clock.
import { AppError } from "../base/errors";
import { lineAmount, splitProportional, vatAmount } from "./money";

export interface CartLineInput {
  /** Quantity in thousandths of the unit. */
  qty: number;
  /** Money per unit, before VAT. */
  unitPrice: number;
  /** Basis points. */
  vatRate: number;
  /** This line's own discount (Money). */
  discount: number;
}

export interface LineAmounts {
  gross: number;
  /** The line's share of the invoice discount. */
  allocDiscount: number;
  /** After both discounts, before VAT. */
  net: number;
  vat: number;
}

export interface CartTotals<L extends CartLineInput = CartLineInput> {
  lines: (L & LineAmounts)[];
  subtotal: number;
  discount: number;
  vat: number;
  total: number;
}

const isNonNegative = (n: unknown): n is number => Number.isSafeInteger(n) && (n as number) >= 0;

export function computeCartTotals<L extends CartLineInput>(
  lines: readonly L[],
  invoiceDiscount: number,
): CartTotals<L> {
  if (!isNonNegative(invoiceDiscount)) throw new AppError("discount_invalid");

  const priced = lines.map((line) => {
    if (!Number.isSafeInteger(line.qty) || line.qty <= 0) throw new AppError("qty_invalid");
    if (!isNonNegative(line.unitPrice)) throw new AppError("price_invalid");
    if (!isNonNegative(line.discount)) throw new AppError("discount_invalid");
    const amount = line.qty * line.unitPrice;
    if (!Number.isSafeInteger(amount)) throw new AppError("qty_invalid");
    const gross = lineAmount(line.qty, line.unitPrice);
    if (line.discount > gross) throw new AppError("discount_invalid");
    return { gross, lineNet: gross - line.discount };
  });

  const netSum = priced.reduce((sum, p) => sum + p.lineNet, 0);
  if (invoiceDiscount > netSum) throw new AppError("discount_invalid");
  const shares = splitProportional(
    invoiceDiscount,
    priced.map((p) => p.lineNet),
  );

  let subtotal = 0;
  let discount = 0;
  let vat = 0;
  const out = lines.map((line, i) => {
    const { gross, lineNet } = priced[i];
    const allocDiscount = shares[i];
    const net = lineNet - allocDiscount;
    const lineVat = vatAmount(net, line.vatRate);
    subtotal += gross;
    discount += line.discount + allocDiscount;
    vat += lineVat;
    return { ...line, gross, allocDiscount, net, vat: lineVat };
  });
  return { lines: out, subtotal, discount, vat, total: subtotal - discount + vat };
}
