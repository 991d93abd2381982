// The till's own amount rules: quick cash amounts, the invoice discount in
// percent, and what the cash field accepts.
import { AppError } from "../../api";
import type { Money } from "../../core/units";
import { isAppError } from "../../i18n";
import { readTypedMoney } from "../../shell/typed_numbers";

const roundUpTo = (amount: Money, step: Money) => Math.ceil(amount / step) * step;

/** The total, the total rounded up to 1, 5 and 10 rials, then 20 and 50; below the total or repeated dropped; at most four. */
export function quickAmounts(total: Money): Money[] {
  const candidates = [total, roundUpTo(total, 1000), roundUpTo(total, 5000), roundUpTo(total, 10000), 20000, 50000];
  const out: Money[] = [];
  for (const amount of candidates) {
    if (amount >= total && !out.includes(amount)) out.push(amount);
  }
  return out.slice(0, 4);
}

const PERCENT = /^\d+(?:\.\d+)?$/;

/**
 * base × round(percent × 100) / 10000 to the nearest baisa, halves up.
 * The text must be a number from 0 to 100 (comma as decimal point), else "discount_invalid".
 */
export function percentDiscount(base: Money, text: string): Money {
  const cleaned = text.trim().replace(",", ".");
  const percent = PERCENT.test(cleaned) ? Number(cleaned) : NaN;
  if (!(percent >= 0 && percent <= 100)) throw new AppError("discount_invalid");
  const bp = BigInt(Math.round(percent * 100));
  return Number((BigInt(base) * bp + 5000n) / 10000n);
}

/** The largest note in Oman: change above it is asked about before the sale completes. */
export const LARGEST_NOTE: Money = 50000;

export type CashReading =
  | { kind: "unreadable" }
  | { kind: "barcode" }
  | { kind: "short"; amount: Money; missing: Money }
  | { kind: "enough"; amount: Money; change: Money };

/** What the cash field says against what is still to pay (empty means 0). */
export function readCash(text: string, due: Money): CashReading {
  let amount: Money;
  try {
    amount = readTypedMoney(text, true);
  } catch (err) {
    return { kind: isAppError(err) && err.code === "barcode_typed" ? "barcode" : "unreadable" };
  }
  if (amount < 0) return { kind: "unreadable" };
  if (amount < due) return { kind: "short", amount, missing: due - amount };
  return { kind: "enough", amount, change: amount - due };
}
