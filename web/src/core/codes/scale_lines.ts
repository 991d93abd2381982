// What a scale label puts on a sale line: a weight label its weight, a price
// label the quantity its price buys and the discount that makes the line cost
// exactly what the label says. The till shows it and `checkout` checks it with
// the same functions.
import { AppError } from "../base/errors";
import { isMeasuredUnit, lineAmount, vatAmount, type BasisPoints, type Money, type Quantity } from "../units";

/** A weight label's grams as a quantity of the product's unit; only products sold by weight take one. */
export function weightQty(grams: number, unit: string): Quantity {
  if (unit === "kg") return grams;
  if (unit === "g") return grams * 1000;
  throw new AppError("scale_not_by_weight");
}

/** A line's net plus its VAT. */
function withVat(net: Money, vatRate: BasisPoints): Money {
  return net + vatAmount(net, vatRate);
}

export interface PriceLabelLine {
  qty: Quantity;
  discount: Money;
}

/**
 * A price label of `paid` baisa (VAT included) for a product at `unitPrice`
 * per unit before VAT: the quantity that price buys, rounded up to the unit's
 * thousandths (whole units for a counted unit), and the line discount that
 * brings the line's net plus VAT to `paid`. Where per-line VAT rounding skips
 * that exact amount, the line costs one baisa less: never more than printed.
 */
export function priceLabelLine(paid: Money, unitPrice: Money, vatRate: BasisPoints, unit: string): PriceLabelLine {
  if (!Number.isSafeInteger(paid) || paid <= 0) throw new AppError("scale_zero");
  if (!Number.isSafeInteger(unitPrice) || unitPrice <= 0) throw new AppError("scale_no_price");
  const step = isMeasuredUnit(unit) ? 1 : 1000;
  // qty ≥ paid ÷ (price × (1 + rate)), in thousandths, rounded up to the step.
  const numerator = BigInt(paid) * 1000n * 10000n;
  const denominator = BigInt(unitPrice) * BigInt(10000 + vatRate);
  let thousandths = Number((numerator + denominator - 1n) / denominator);
  thousandths = Math.ceil(thousandths / step) * step;
  // The line's amount rounds to the baisa: go on until it covers the label.
  while (withVat(lineAmount(thousandths, unitPrice), vatRate) < paid) thousandths += step;
  const gross = lineAmount(thousandths, unitPrice);
  if (!Number.isSafeInteger(thousandths * unitPrice)) throw new AppError("qty_invalid");
  // The largest net whose amount with VAT is not above the label.
  let net = Math.min(gross, Math.floor((paid * 10000) / (10000 + vatRate)));
  while (net < gross && withVat(net + 1, vatRate) <= paid) net++;
  while (net > 0 && withVat(net, vatRate) > paid) net--;
  return { qty: thousandths, discount: gross - net };
}
