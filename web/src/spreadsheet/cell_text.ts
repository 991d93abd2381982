// A cell's value as the text an import reads.

/** Whether a number format shows its number as a percent (outside quoted or escaped literals). */
export function isPercentFormat(format: unknown): boolean {
  return typeof format === "string" && /%/.test(format.replace(/"[^"]*"/g, "").replace(/\\./g, ""));
}

/** The percent number of a fraction without binary noise: 0.05 → "5", 0.125 → "12.5". */
function percentText(fraction: number): string {
  return String(Number((fraction * 100).toPrecision(12)));
}

/**
 * Empty for a missing cell; a number as its decimal text (one shown as a
 * percent as its percent number and "%", so 0.05 shown as 5.00% reads "5%");
 * a text trimmed; true/false as "1"/"0"; a date as its ISO text; rich text as
 * its runs joined; a formula as its result; a hyperlink as its shown text.
 */
export function cellText(value: unknown, numFmt?: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "number") {
    if (!Number.isFinite(value)) return "";
    return isPercentFormat(numFmt) ? `${percentText(value)}%` : String(value);
  }
  if (typeof value === "string") return value.trim();
  if (typeof value === "boolean") return value ? "1" : "0";
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? "" : value.toISOString();
  if (typeof value === "object") {
    const v = value as Record<string, unknown>;
    if (Array.isArray(v.richText)) {
      return v.richText.map((run) => (typeof run?.text === "string" ? run.text : "")).join("").trim();
    }
    if ("formula" in v || "sharedFormula" in v) return cellText(v.result, numFmt);
    if ("hyperlink" in v) return cellText(v.text);
  }
  return "";
}
