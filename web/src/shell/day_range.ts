// Day ranges for the figures and the document lists: the presets, computed
// from the business day at the moment one is chosen, and custom ranges.
import { addDays, type BusinessDay } from "../core/units";

export const PRESETS = ["today", "yesterday", "this_week", "this_month", "custom"] as const;
export type Preset = (typeof PRESETS)[number];

export interface DayRange {
  fromDay: BusinessDay;
  toDay: BusinessDay;
}

/** The range of a preset on business day `today`; "custom" keeps `current`. */
export function presetRange(preset: Preset, today: BusinessDay, current?: DayRange): DayRange {
  switch (preset) {
    case "today":
      return { fromDay: today, toDay: today };
    case "yesterday": {
      const day = addDays(today, -1);
      return { fromDay: day, toDay: day };
    }
    case "this_week":
      return { fromDay: addDays(today, -6), toDay: today };
    case "this_month":
      return { fromDay: `${today.slice(0, 8)}01`, toDay: today };
    case "custom":
      return current ?? { fromDay: today, toDay: today };
  }
}

/**
 * A custom range after one end was set to `day` (an empty value changes
 * nothing). The end the person did not touch stays where it was; when the two
 * cross, they are swapped so that from ≤ to.
 */
export function withEnd(range: DayRange, end: "from" | "to", day: string): DayRange {
  if (!day) return range;
  const next = end === "from" ? { fromDay: day, toDay: range.toDay } : { fromDay: range.fromDay, toDay: day };
  return next.fromDay <= next.toDay ? next : { fromDay: next.toDay, toDay: next.fromDay };
}
