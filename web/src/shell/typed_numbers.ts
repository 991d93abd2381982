// Amounts and quantities typed by a person. A barcode scanner firing into
// such a field types six or more digits with no decimal point, which is no
// amount or quantity a till takes: those are refused with their own message
// instead of being read as millions.
import { AppError } from "../api";
import { isAppError } from "../i18n";
import { parseMoney, parseQty, type Money, type Quantity } from "../core/units";

/** Six or more digits and nothing else: EAN-8, EAN-13, UPC-A and the shop's own codes. */
const BARCODE_SHAPED = /^\d{6,}$/;

export function looksLikeBarcode(text: string): boolean {
  return BARCODE_SHAPED.test(text.trim());
}

/** Fails with "barcode_typed" when the text (a sign aside) is shaped like a barcode. */
export function refuseBarcode(text: string): void {
  if (looksLikeBarcode(text.trim().replace(/^[+-]/, ""))) throw new AppError("barcode_typed");
}

/** `parseMoney`, refusing a barcode with "barcode_typed". */
export function readTypedMoney(text: string, allowEmpty = false): Money {
  refuseBarcode(text);
  return parseMoney(text, allowEmpty);
}

/** `parseQty` for the unit, refusing a barcode with "barcode_typed". */
export function readTypedQty(text: string, unit: string): Quantity {
  refuseBarcode(text);
  return parseQty(text, unit);
}

type CountReading = { amount: number; problem?: undefined } | { amount?: undefined; problem?: "amount_invalid" | "barcode_typed" };

/** A cash amount counted or handed over: empty is no amount, and a barcode is refused with its own message. */
export function readCountText(text: string): CountReading {
  if (text.trim() === "") return {};
  try {
    const amount = readTypedMoney(text);
    return amount >= 0 ? { amount } : { problem: "amount_invalid" };
  } catch (err) {
    return { problem: isAppError(err) && err.code === "barcode_typed" ? "barcode_typed" : "amount_invalid" };
  }
}
