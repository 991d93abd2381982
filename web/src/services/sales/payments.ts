// Settling a sale's payments: merge by method (every approval code kept in
// the one reference), give change from cash only.
// Pure: no database.
import { AppError } from "../../core/base";

export interface PaymentInput {
  method: string;
  amount: number;
  reference?: string | null;
}

export interface RecordedPayment {
  method: string;
  amount: number;
  reference: string | null;
}

export interface Settlement {
  /** What the invoice records: adds up exactly to the total. */
  payments: RecordedPayment[];
  tendered: number;
  change: number;
  /** Always 0: sales on credit are refused before settling. */
  credit: number;
}

function referenceOf(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  return text === "" ? null : text;
}

/** Two approval codes of one method, both kept: "A1" and "B2" give "A1 · B2". */
function joinReferences(first: string | null, next: string | null): string | null {
  if (first === null || next === null) return first ?? next;
  return first.split(" · ").includes(next) ? first : `${first} · ${next}`;
}

/** Merges payments of one method into one entry at its first place, keeping every reference. */
function mergeByMethod(payments: readonly unknown[]): RecordedPayment[] {
  const merged: RecordedPayment[] = [];
  const byMethod = new Map<string, RecordedPayment>();
  for (const entry of payments) {
    if (typeof entry !== "object" || entry === null) throw new AppError("payment_invalid");
    const { method, amount, reference } = entry as Partial<PaymentInput>;
    if (!Number.isSafeInteger(amount) || (amount as number) < 0) throw new AppError("payment_invalid");
    if (amount === 0) continue;
    const key = String(method);
    const existing = byMethod.get(key);
    if (existing) {
      existing.amount += amount as number;
      existing.reference = joinReferences(existing.reference, referenceOf(reference));
    } else {
      const fresh = { method: key, amount: amount as number, reference: referenceOf(reference) };
      byMethod.set(key, fresh);
      merged.push(fresh);
    }
  }
  return merged;
}

export function settlePayments(total: number, payments: readonly unknown[]): Settlement {
  const merged = mergeByMethod(payments);
  const cash = merged.find((p) => p.method === "cash")?.amount ?? 0;
  const nonCash = merged.reduce((sum, p) => (p.method === "cash" ? sum : sum + p.amount), 0);
  const tendered = cash + nonCash;
  if (nonCash > total) throw new AppError("overpay_noncash");
  if (tendered < total) throw new AppError("underpaid", { missing: total - tendered });
  const change = tendered - total;
  const recorded = merged
    .map((p) => (p.method === "cash" ? { ...p, amount: p.amount - change } : p))
    .filter((p) => p.amount !== 0);
  return { payments: recorded, tendered, change, credit: 0 };
}
