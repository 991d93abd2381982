// Quantities in integer thousandths of the product's unit, and the units.
import { AppError } from "../base/errors";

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

const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;

/** Reads a typed decimal number into thousandths (halves toward +∞), or undefined. */
function readThousandths(text: unknown): { number: number; q: number } | undefined {
  if (typeof text !== "string") return undefined;
  const cleaned = text.trim().replace(",", ".");
  if (!DECIMAL.test(cleaned)) return undefined;
  const number = Number(cleaned);
  if (!Number.isFinite(number)) return undefined;
  const q = Math.floor(number * 1000 + 0.5);
  if (!Number.isSafeInteger(q)) return undefined;
  return { number, q: q === 0 ? 0 : q };
}

/**
 * A positive quantity typed for `unit`. Whole units only unless the unit is
 * measured. A positive amount below half a thousandth gives 0, which every
 * operation then refuses.
 */
export function parseQty(text: string, unit: string = "pcs"): Quantity {
  const read = readThousandths(text);
  if (!read || !(read.number > 0)) throw new AppError("qty_invalid");
  if (!isMeasuredUnit(unit) && read.q % 1000 !== 0) throw new AppError("qty_invalid");
  return read.q;
}

/** A non-zero signed quantity for stock corrections; the unit is not checked. */
export function parseSignedQty(text: string): Quantity {
  const read = readThousandths(text);
  if (!read || read.number === 0 || read.q === 0) throw new AppError("qty_invalid");
  return read.q;
}
