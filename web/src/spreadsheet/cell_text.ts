// A cell's value as the text an import reads, with what kind of value it is,
// taken from the sheet's own XML: a number keeps the digits the file holds
// (never passing through floating point), so a price is read as written.
import { AppError } from "../core/base/errors";
import type { RawCell } from "./sheet_rows";
import type { NumberStyle } from "./workbook_parts";

export type CellKind = "text" | "number" | "bool" | "date";

export interface CellText {
  text: string;
  kind: CellKind;
}

export interface CellContext {
  shared: readonly string[];
  styles: readonly NumberStyle[];
  date1904: boolean;
}

/** The longest plain decimal a number cell is spelled out to; a larger exponent keeps its written form. */
const MAX_SPELLED_DIGITS = 40;
const NUMBER = /^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d{1,4}))?$/;

/**
 * A number's text as a plain decimal, exactly: "1E-3" → "0.001",
 * "1.5E+2" → "150", "-0.50" → "-0.5"; `shift` moves the point (2 for a
 * percent). Undefined when it is not a number; the written text when it
 * would take more than 40 digits.
 */
export function plainDecimal(text: string, shift = 0): string | undefined {
  const match = NUMBER.exec(text);
  if (!match || (match[2] === "" && (match[3] ?? "") === "")) return undefined;
  const [, sign, whole, fraction = "", exponent = "0"] = match;
  const point = whole.length + Number(exponent) + shift;
  const digits = whole + fraction;
  if (point > MAX_SPELLED_DIGITS || point < -MAX_SPELLED_DIGITS) return text;
  const padded = point <= 0 ? "0".repeat(1 - point) + digits : digits.padEnd(point, "0");
  const at = Math.max(point, 1);
  const integer = padded.slice(0, at).replace(/^0+(?=\d)/, "");
  const decimals = padded.slice(at).replace(/0+$/, "");
  const magnitude = decimals === "" ? integer : `${integer}.${decimals}`;
  return sign === "-" && /[1-9]/.test(magnitude) ? `-${magnitude}` : magnitude;
}

/** A serial day (with its time as the fraction) as an ISO timestamp, or empty when out of range. */
function serialDate(serial: number, date1904: boolean): string {
  if (!Number.isFinite(serial) || serial < 0 || serial > 2_958_465) return "";
  return new Date(Math.round((serial - (date1904 ? 24107 : 25569)) * 86_400_000)).toISOString();
}

const badCell = (reason: string) => new AppError("import_bad_file", { reason });

/**
 * Empty for an empty cell; a number as its decimal text (one shown as a
 * percent as its percent number and "%", so 0.05 shown as 5.00% reads "5%";
 * one shown as a date as its ISO text); a text trimmed; true/false as
 * "1"/"0"; an inline rich text as its runs joined; a formula as its result;
 * an error value empty. A reference to a shared text that does not exist, or
 * a number cell that holds no number, is a damaged file.
 */
export function cellText(cell: RawCell | undefined, context: CellContext): CellText {
  if (cell === undefined) return { text: "", kind: "text" };
  const value = cell.value;
  switch (cell.type) {
    case "s": {
      const index = /^\s*\d{1,9}\s*$/.test(value) ? Number(value) : -1;
      if (index < 0 || index >= context.shared.length) throw badCell("shared_string");
      return { text: context.shared[index].trim(), kind: "text" };
    }
    case "inlineStr":
    case "str":
      return { text: value.trim(), kind: "text" };
    case "b":
      if (!/^\s*[01]\s*$/.test(value)) throw badCell("cell_value");
      return { text: value.trim(), kind: "bool" };
    case "e":
      return { text: "", kind: "text" };
    case "d":
      return { text: value.trim(), kind: "date" };
    case "n": {
      const written = value.trim();
      if (written === "") return { text: "", kind: "text" };
      const style = context.styles[cell.style] ?? "plain";
      const decimal = plainDecimal(written, style === "percent" ? 2 : 0);
      if (decimal === undefined) throw badCell("cell_value");
      if (style === "date") return { text: serialDate(Number(written), context.date1904), kind: "date" };
      return { text: style === "percent" ? `${decimal}%` : decimal, kind: "number" };
    }
    default:
      throw badCell("cell_value");
  }
}
