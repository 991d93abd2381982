// Quantities in integer thousandths of the product's unit, and the units.
import { AppError } from "../base/errors";
import { MAX_NUMBER_TEXT } from "./number_text";

/** A signed integer count of thousandths of a unit (1.250 kg = 1250). */
export type Quantity = number;

export const UNITS = ["pcs", "kg", "g", "l", "ml", "m", "box", "pack", "service"] as const;
export type Unit = (typeof UNITS)[number];
/** Units whose quantities may have up to three decimals; the others count whole units. */
export const MEASURED_UNITS: readonly Unit[] = ["kg", "g", "l", "ml", "m"];

export function isUnit(value: unknown): value is Unit {
  return typeof value === "string" && (UNITS as readonly string[]).includes(value);
}

export function isMeasuredUnit(unit: unknown): boolean {
  return typeof unit === "string" && (MEASURED_UNITS as readonly string[]).includes(unit);
}

/** 3000 → "3", 1250 → "1.25", 1 → "0.001". */
export function formatQty(q: Quantity): string {
  if (!Number.isInteger(q)) throw new Error("formatQty: expected integer, got " + String(q));
  if (q % 1000 === 0) return String(q / 1000);
  const magnitude = Math.abs(q);
  const fraction = String(magnitude % 1000).padStart(3, "0").replace(/0+$/, "");
  return `${q < 0 ? "-" : ""}${Math.floor(magnitude / 1000)}.${fraction}`;
}

const DECIMAL = /^([+-]?)(\d*)(?:\.(\d*))?$/;

/**
 * Reads a typed decimal number into thousandths, rounding from its decimal
 * digits (halves toward +∞: 4.0005 → 4001, -4.0005 → -4000), never through
 * floating point. Gives the sign of the number as typed, or undefined.
 */
function readThousandths(text: unknown): { sign: -1 | 0 | 1; q: number } | undefined {
  if (typeof text !== "string") return undefined;
  const trimmed = text.trim();
  if (trimmed.length > MAX_NUMBER_TEXT) return undefined;
  const match = DECIMAL.exec(trimmed.replace(",", "."));
  if (!match || (match[2] === "" && (match[3] ?? "") === "")) return undefined;
  const [, minus, whole, fraction = ""] = match;
  let magnitude = BigInt(whole === "" ? "0" : whole) * 1000n + BigInt((fraction + "000").slice(0, 3));
  const rest = fraction.slice(3);
  const half = /^50*$/.test(rest);
  const aboveHalf = !half && rest > "5";
  if (aboveHalf || (half && minus !== "-")) magnitude += 1n;
  const zero = /^0*$/.test(whole + fraction);
  const q = Number(magnitude);
  if (!Number.isSafeInteger(q)) return undefined;
  const sign = zero ? 0 : minus === "-" ? -1 : 1;
  return { sign, q: sign < 0 ? -q || 0 : q };
}

/** Whether `qty` is a positive quantity `unit` can hold: whole units unless the unit is measured. */
export function isQtyForUnit(qty: unknown, unit: unknown): qty is Quantity {
  return Number.isSafeInteger(qty) && (qty as number) > 0 && (isMeasuredUnit(unit) || (qty as number) % 1000 === 0);
}

/**
 * A positive quantity typed for `unit`. Whole units only unless the unit is
 * measured. A positive amount below half a thousandth gives 0, which every
 * operation then refuses.
 */
export function parseQty(text: string, unit: string = "pcs"): Quantity {
  const read = readThousandths(text);
  if (!read || read.sign !== 1) throw new AppError("qty_invalid");
  if (!isMeasuredUnit(unit) && read.q % 1000 !== 0) throw new AppError("qty_invalid");
  return read.q;
}

/** A non-zero signed quantity for stock corrections; the unit is not checked. */
export function parseSignedQty(text: string): Quantity {
  const read = readThousandths(text);
  if (!read || read.sign === 0 || read.q === 0) throw new AppError("qty_invalid");
  return read.q;
}
