// The cash amounts of the shift forms: an empty field is not an amount, and
// a scanned barcode is refused with its own message.
import { isAppError } from "../../i18n";
import { readTypedMoney } from "../../shell/typed_numbers";

type Reading = { amount: number; problem?: undefined } | { amount?: undefined; problem?: "amount_invalid" | "barcode_typed" };

/** The amount typed, or what is wrong with it (nothing while the field is empty). */
export function readCountText(text: string): Reading {
  if (text.trim() === "") return {};
  try {
    const amount = readTypedMoney(text);
    return amount >= 0 ? { amount } : { problem: "amount_invalid" };
  } catch (err) {
    return { problem: isAppError(err) && err.code === "barcode_typed" ? "barcode_typed" : "amount_invalid" };
  }
}
