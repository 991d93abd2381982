// Reading amounts, rates and quantities from import cells as written, or not
// at all. Beyond the spreadsheet rule that a currency word and spaces may
// stand around an amount and a "," is a decimal point, nothing is cleaned
// away: letters, an exponent, any sign but a leading "-", brackets and
// slashes would each make a different number from the one written, so they
// make the row's error instead.
import { MAX_NUMBER_TEXT, fromRialString, isMeasuredUnit } from "../core/units";
import type { CellKind } from "./cell_text";
import { roundDecimalText, scaledDecimal } from "./decimal_text";

/** Why a cell cannot be read: a key under `imports.problems`, with its parameters. */
export class CellProblem extends Error {
  constructor(
    readonly problem: string,
    readonly params: Record<string, string | number> = {},
  ) {
    super(problem);
  }
}

export interface ImportCell {
  text: string;
  kind?: CellKind;
}

/** The spellings of the rial a price may carry before or after its number. */
const CURRENCY = /^(?:omr|r\.?o\.?|ر\.?ع\.?|ريال(?: عماني)?|﷼)|(?:omr|r\.?o\.?|ر\.?ع\.?|ريال(?: عماني)?|﷼)$/i;
const DECIMAL = /^(-?)(\d+)(?:[.,](\d+))?$/;

/** A number cell's or a text's decimal: refuses dates, true/false, overlong texts and anything but a plain decimal. */
function decimalOf(cell: ImportCell, allowCurrency: boolean): { negative: boolean; text: string } {
  if (cell.kind === "date") throw new CellProblem("date");
  if (cell.kind === "bool") throw new CellProblem("bool");
  let text = cell.text.replace(/\s+/g, "");
  if (text.length > MAX_NUMBER_TEXT) throw new CellProblem("too_long");
  if (allowCurrency) text = text.replace(CURRENCY, "");
  const match = DECIMAL.exec(text);
  // A number the sheet holds that cannot be spelled in 30 characters is simply too large.
  if (!match) throw new CellProblem(cell.kind === "number" ? "too_large" : "not_number");
  const [, minus, whole, fraction] = match;
  return { negative: minus === "-", text: fraction === undefined ? whole : `${whole}.${fraction}` };
}

/** An amount in baisa: empty is `empty` (undefined: required), a negative amount is refused; over three decimals it is rounded. */
export function readMoney(cell: ImportCell, empty?: number): number {
  if (cell.text === "") {
    if (empty === undefined) throw new CellProblem("required");
    return empty;
  }
  const { negative, text } = decimalOf(cell, true);
  if (negative && /[1-9]/.test(text)) throw new CellProblem("negative");
  try {
    return fromRialString(roundDecimalText(text, 3));
  } catch {
    throw new CellProblem("too_large");
  }
}

/** A VAT rate in basis points from a percent number ("5", "5%", "5,125"): 0 to 100. */
export function readVat(cell: ImportCell): number {
  if (cell.text === "") return 0;
  const written = cell.text.trim();
  const { negative, text } = decimalOf({ ...cell, text: written.endsWith("%") ? written.slice(0, -1) : written }, false);
  const bp = scaledDecimal(text, 2);
  if (negative || bp === undefined || bp > 10000) throw new CellProblem("vat_range");
  return bp;
}

/**
 * A quantity in thousandths of `unit` (undefined when the row does not say
 * it; the operation checks it then): not negative, whole for a counted unit,
 * rounded beyond three decimals for a measured one.
 */
export function readQuantity(cell: ImportCell, unit?: string): number {
  if (cell.text === "") return 0;
  const { negative, text } = decimalOf(cell, false);
  const q = scaledDecimal(text, 3);
  if (q === undefined) throw new CellProblem("too_large");
  if (negative && q !== 0) throw new CellProblem("negative");
  if (unit === "service" && q !== 0) throw new CellProblem("service_stock");
  if (unit !== undefined && !isMeasuredUnit(unit) && !/^\d+(\.0*)?$/.test(text)) throw new CellProblem("whole_units", { unit });
  return q;
}
