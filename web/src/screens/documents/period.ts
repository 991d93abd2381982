// A day range as the `from` and `to` of the document lists.
import { rangeBounds } from "../../core/units";
import type { DayRange } from "../../shell";

export function periodOf(range: DayRange): { from: string; to: string } {
  const [from, to] = rangeBounds(range);
  return { from, to };
}
