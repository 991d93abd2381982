// Variable-measure codes (GS1 restricted circulation, prefixes 20–29): a label
// scale prints an EAN-13 that carries the item and its weight or its price.
// Each scale and shop lays the digits out its own way, so the layouts are a
// shop setting: a list of formats, tried longest prefix first, then in order.
import { AppError } from "../base/errors";
import { gs1CheckDigit, hasPriceCheck, priceCheckDigit } from "./gs1";

export type ScaleValueKind = "weight" | "price";

export interface ScaleFormat {
  /** The leading digits it claims: "21", or a range of one length, "20-29". */
  prefix: string;
  /** Digits of the item code (the product's scale code), after the prefix. */
  itemDigits: number;
  /** Weight in grams, or price in baisa (VAT included, as the customer pays). */
  kind: ScaleValueKind;
  valueDigits: number;
  /** A GS1 verifier digit between item and value (values of 4 or 5 digits only). */
  priceCheck: boolean;
}

export const EAN13_LENGTH = 13;
export const MAX_SCALE_FORMATS = 20;

/** "21" + 5-digit item + 5-digit grams + check; "22" + 4-digit item + 6-digit baisa + check. */
export const DEFAULT_SCALE_FORMATS: readonly ScaleFormat[] = [
  { prefix: "21", itemDigits: 5, kind: "weight", valueDigits: 5, priceCheck: false },
  { prefix: "22", itemDigits: 4, kind: "price", valueDigits: 6, priceCheck: false },
];

/** The prefix's first and last leading digits, or null when it is not "21" or "20-29". */
export function prefixRange(prefix: unknown): { from: string; to: string } | null {
  if (typeof prefix !== "string") return null;
  const match = /^(\d{1,6})(?:-(\d{1,6}))?$/.exec(prefix);
  if (!match) return null;
  const [, from, to = from] = match;
  if (to.length !== from.length || to < from) return null;
  return { from, to };
}

/** All digits of the code before the value, check digits included. */
function digitsUsed(format: ScaleFormat): number {
  const range = prefixRange(format.prefix)!;
  return range.from.length + format.itemDigits + (format.priceCheck ? 1 : 0) + format.valueDigits + 1;
}

/** What is wrong with one format, as an error code, or nothing. */
function formatProblem(raw: unknown): string | undefined {
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return "scale_format_invalid";
  const f = raw as Record<string, unknown>;
  const known = new Set(["prefix", "itemDigits", "kind", "valueDigits", "priceCheck"]);
  if (Object.keys(f).some((key) => !known.has(key))) return "scale_format_invalid";
  const count = (n: unknown) => Number.isSafeInteger(n) && (n as number) >= 1 && (n as number) <= 10;
  if (!prefixRange(f.prefix) || !count(f.itemDigits) || !count(f.valueDigits)) return "scale_format_invalid";
  if ((f.kind !== "weight" && f.kind !== "price") || typeof f.priceCheck !== "boolean") return "scale_format_invalid";
  if (f.priceCheck && !hasPriceCheck(f.valueDigits as number)) return "scale_price_check_length";
  if (digitsUsed(f as unknown as ScaleFormat) !== EAN13_LENGTH) return "scale_format_length";
  return undefined;
}

/** What is wrong with a list of formats, as an error code, or nothing. */
export function scaleFormatsProblem(formats: unknown): string | undefined {
  if (!Array.isArray(formats) || formats.length > MAX_SCALE_FORMATS) return "scale_format_invalid";
  for (const format of formats) {
    const problem = formatProblem(format);
    if (problem) return problem;
  }
  return undefined;
}

/** Whether the format claims codes whose leading digits are these (any length). */
function claims(format: ScaleFormat, leading: string): boolean {
  const range = prefixRange(format.prefix);
  if (!range) return false;
  const n = range.from.length;
  if (leading.length >= n) {
    const head = leading.slice(0, n);
    return head >= range.from && head <= range.to;
  }
  // A shorter text stands for every code it begins: do any of them fall in the range?
  const low = leading.padEnd(n, "0");
  const high = leading.padEnd(n, "9");
  return high >= range.from && low <= range.to;
}

/** The first format of the list that claims any code beginning with these digits. */
export function formatClaiming(formats: readonly ScaleFormat[], leading: string): ScaleFormat | undefined {
  return formats.find((format) => claims(format, leading));
}

/** The formats in the order they are tried: longest prefix first, then as listed. */
export function tryOrder(formats: readonly ScaleFormat[]): ScaleFormat[] {
  const length = (f: ScaleFormat) => prefixRange(f.prefix)?.from.length ?? 0;
  return formats
    .map((format, index) => ({ format, index }))
    .sort((a, b) => length(b.format) - length(a.format) || a.index - b.index)
    .map(({ format }) => format);
}

export interface ScaleRead {
  format: ScaleFormat;
  kind: ScaleValueKind;
  /** The item code without its leading zeros ("0" when all are zeros). */
  item: string;
  /** Grams or baisa. */
  value: number;
}

/** A scale code as a product's field keeps it: digits, without leading zeros. */
export function canonicalScaleCode(digits: string): string {
  return digits.replace(/^0+(?=\d)/, "");
}

/**
 * Reads a scanned code with the shop's formats. Null when no format claims it
 * (it is then no scale label). A claimed code with a wrong check digit, a
 * wrong verifier digit or a value of zero fails with its own error.
 */
export function readScaleCode(code: string, formats: readonly ScaleFormat[]): ScaleRead | null {
  if (!/^\d{13}$/.test(code)) return null;
  const format = tryOrder(formats).find((f) => digitsUsed(f) === EAN13_LENGTH && claims(f, code));
  if (!format) return null;
  if (gs1CheckDigit(code.slice(0, -1)) !== code.charCodeAt(12) - 48) throw new AppError("scale_check_digit");
  let at = prefixRange(format.prefix)!.from.length;
  const item = code.slice(at, (at += format.itemDigits));
  const verifier = format.priceCheck ? code.charCodeAt(at++) - 48 : null;
  const valueText = code.slice(at, at + format.valueDigits);
  if (verifier !== null && priceCheckDigit(valueText) !== verifier) throw new AppError("scale_value_check");
  const value = Number(valueText);
  if (value === 0) throw new AppError("scale_zero");
  return { format, kind: format.kind, item: canonicalScaleCode(item), value };
}

/** A label as the format prints it: for tests, label samples and the settings' example. */
export function makeScaleCode(format: ScaleFormat, item: string, value: number): string {
  const prefix = prefixRange(format.prefix)!.from;
  const valueText = String(value).padStart(format.valueDigits, "0");
  const body =
    prefix + item.padStart(format.itemDigits, "0") + (format.priceCheck ? String(priceCheckDigit(valueText)) : "") + valueText;
  if (body.length !== EAN13_LENGTH - 1 || !/^\d+$/.test(body)) throw new Error("makeScaleCode: does not fit the format");
  return body + String(gs1CheckDigit(body));
}
