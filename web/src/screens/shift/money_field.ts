// The cash amounts of the shift forms: an empty field is not an amount.
import { parseMoney } from "../../core/units";

export function readCount(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  try {
    const amount = parseMoney(text);
    return amount >= 0 ? amount : undefined;
  } catch {
    return undefined;
  }
}
