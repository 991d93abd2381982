// Integer money in baisa, rounding half away from zero, VAT and the
// proportional split. Only products of money and a rate ever pass through
// floating point, and they are rounded straight back to integers.

/** A signed integer count of baisa (1 OMR = 1000 baisa). */
export type Money = number;
/** Hundredths of a percent, 0 to 10000 (500 = 5.00%). */
export type BasisPoints = number;

export const RIAL_BAISA = 1000;

export function baisa(x: unknown): Money {
  if (typeof x !== "number" || !Number.isInteger(x)) {
    throw new Error("baisa(): expected integer, got " + String(x));
  }
  return x;
}

/** sign(x) × floor(|x| + 0.5), without the float error of adding 0.5 to values just under a half. */
export function roundHalfAway(x: number): number {
  const magnitude = Math.abs(x);
  let whole = Math.floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1;
  const rounded = x < 0 ? -whole : whole;
  return rounded === 0 ? 0 : rounded; // no -0
}

/**
 * A line's amount: quantity (thousandths) × price per unit ÷ 1000, rounded
 * half away from zero to the baisa, exactly even where the product passes 2^53.
 */
export function lineAmount(qty: number, unitPrice: Money): Money {
  const product = qty * unitPrice;
  if (!Number.isSafeInteger(product)) {
    const exact = BigInt(qty) * BigInt(unitPrice);
    const rest = exact % 1000n;
    return Number(exact / 1000n + (rest >= 500n ? 1n : rest <= -500n ? -1n : 0n));
  }
  const rest = product % 1000;
  const amount = (product - rest) / 1000 + (rest >= 500 ? 1 : rest <= -500 ? -1 : 0);
  return amount === 0 ? 0 : amount; // no -0
}

/** `lineAmount` as an SQL expression of integer columns: round(x ÷ 1000) halves away from zero, where `x` is qty × price. */
export function lineAmountSql(product: string): string {
  return `(CASE WHEN ${product} >= 0 THEN (${product} + 500) / 1000 ELSE -((500 - ${product}) / 1000) END)`;
}

function roundedQuotient(numerator: bigint, denominator: bigint): bigint {
  const negative = numerator < 0n;
  const magnitude = negative ? -numerator : numerator;
  let quotient = magnitude / denominator;
  if ((magnitude % denominator) * 2n >= denominator) quotient += 1n;
  return negative ? -quotient : quotient;
}

/** VAT on a net amount, exclusive, rounded half away from zero to the baisa. */
export function vatAmount(net: Money, rateBp: BasisPoints): Money {
  if (typeof rateBp !== "number" || !Number.isInteger(rateBp) || rateBp < 0) {
    throw new Error("vatAmount: rate must be non-negative integer basis points");
  }
  if (Number.isSafeInteger(net)) {
    // exact even where net × rate passes 2^53
    const vat = Number(roundedQuotient(BigInt(net) * BigInt(rateBp), 10000n));
    return baisa(vat === 0 ? 0 : vat);
  }
  return baisa(roundHalfAway((net * rateBp) / 10000));
}

/**
 * Splits `amount` over `weights` so that the shares sum to it exactly
 * (largest remainder; ties go to the lower index). Unbounded integers, since
 * amount × weight may pass 2^53.
 */
export function splitProportional(amount: Money, weights: readonly number[]): Money[] {
  const valid = (n: unknown) => typeof n === "number" && Number.isSafeInteger(n) && n >= 0;
  if (!valid(amount) || !Array.isArray(weights) || !weights.every(valid)) {
    throw new Error("splitProportional: amount and weights must be non-negative integers");
  }
  const total = weights.reduce((sum, w) => sum + BigInt(w), 0n);
  if (amount === 0 || total === 0n) return weights.map(() => 0);
  const big = BigInt(amount);
  const shares = weights.map((w) => (big * BigInt(w)) / total);
  const remainders = weights.map((w) => (big * BigInt(w)) % total);
  let leftover = big - shares.reduce((sum, s) => sum + s, 0n);
  const order = weights
    .map((_, index) => index)
    .sort((a, b) => (remainders[a] === remainders[b] ? a - b : remainders[a] > remainders[b] ? -1 : 1));
  for (const index of order) {
    if (leftover === 0n) break;
    shares[index] += 1n;
    leftover -= 1n;
  }
  return shares.map(Number);
}
