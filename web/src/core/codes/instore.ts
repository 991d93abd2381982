// In-store codes: EAN-13s the shop makes for goods that come without a code.
// GS1 keeps the prefixes 040–049 for codes used only inside a company, so
// "04" is the default; a shop may name another prefix that no scale format
// claims.
import { withCheckDigit } from "./gs1";
import { formatClaiming, type ScaleFormat } from "./scale_formats";

export const DEFAULT_INSTORE_PREFIX = "04";

/** What is wrong with an in-store prefix beside these scale formats, as an error code, or nothing. */
export function instorePrefixProblem(prefix: unknown, formats: readonly ScaleFormat[]): string | undefined {
  if (typeof prefix !== "string" || !/^\d{1,6}$/.test(prefix)) return "instore_prefix_invalid";
  if (formatClaiming(formats, prefix)) return "instore_prefix_claimed";
  return undefined;
}

/** How many different codes a prefix leaves room for. */
export function instoreCapacity(prefix: string): number {
  return 10 ** (12 - prefix.length);
}

/** The in-store code with this serial number (from 1), or null when the prefix has no room for it. */
export function instoreCode(prefix: string, serial: number): string | null {
  if (!Number.isSafeInteger(serial) || serial < 1 || serial >= instoreCapacity(prefix)) return null;
  return withCheckDigit(prefix + String(serial).padStart(12 - prefix.length, "0"));
}
