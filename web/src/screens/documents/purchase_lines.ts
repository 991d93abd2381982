// The purchase dialog's lines as typed, and what they come to.
import { AppError } from "../../api";
import { isValidDay, lineAmount } from "../../core/units";
import { readTypedMoney, readTypedQty } from "../../shell/typed_numbers";

export interface LineProduct {
  id: number;
  name: string;
  name_ar: string | null;
  unit: string;
  price_cost: number;
}

export interface PurchaseLine {
  product: LineProduct;
  qty: string;
  cost: string;
  /** A day, "" for none, or the text typed when it names no day. */
  expiry: string;
}

export interface ReadLines {
  /** The lines as the operation takes them, when every line could be read. */
  lines?: { productId: number; qty: number; unitCost: number; expiry: string | null }[];
  /** The sum of the lines that could be read. */
  total: number;
  /** The first line's error, when one could not be read. */
  error?: unknown;
}

export function readLines(lines: readonly PurchaseLine[]): ReadLines {
  let total = 0;
  let error: unknown;
  const read = [];
  for (const line of lines) {
    try {
      const qty = readTypedQty(line.qty, line.product.unit);
      const unitCost = readTypedMoney(line.cost, true);
      if (line.expiry !== "" && !isValidDay(line.expiry)) throw new AppError("date_invalid");
      total += lineAmount(qty, unitCost);
      read.push({ productId: line.product.id, qty, unitCost, expiry: line.expiry || null });
    } catch (err) {
      error ??= err;
    }
  }
  return error === undefined ? { lines: read, total } : { total, error };
}

/** Appends a picked product once; a product already listed is left as it is. */
export function withProduct(lines: readonly PurchaseLine[], product: LineProduct, costText: string): PurchaseLine[] {
  if (lines.some((l) => l.product.id === product.id)) return [...lines];
  return [...lines, { product, qty: "1", cost: costText, expiry: "" }];
}
