// Sorting for tables: numbers numerically, everything else with a collator for
// Arabic and English that reads digit runs as numbers and ignores case and accents.
import type { Lang } from "../i18n";

export type SortValue = string | number | null | undefined;
export type SortDir = "asc" | "desc";

export function makeCollator(lang: Lang): Intl.Collator {
  const locales = lang === "ar" ? ["ar", "en"] : ["en", "ar"];
  return new Intl.Collator(locales, { numeric: true, sensitivity: "base" });
}

/** Ascending order of two sort values; empty values go last. */
export function compareValues(a: SortValue, b: SortValue, collator: Intl.Collator): number {
  const aEmpty = a === null || a === undefined || a === "";
  const bEmpty = b === null || b === undefined || b === "";
  if (aEmpty || bEmpty) return aEmpty === bEmpty ? 0 : aEmpty ? 1 : -1;
  if (typeof a === "number" && typeof b === "number") return a - b;
  return collator.compare(String(a), String(b));
}

/** A sorted copy; rows that compare equal keep their order. Empty values stay last either way. */
export function sortRows<T>(
  rows: readonly T[],
  value: (row: T) => SortValue,
  dir: SortDir,
  collator: Intl.Collator,
): T[] {
  const sign = dir === "asc" ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index, key: value(row) }))
    .sort((x, y) => {
      const xEmpty = x.key === null || x.key === undefined || x.key === "";
      const yEmpty = y.key === null || y.key === undefined || y.key === "";
      const order = xEmpty || yEmpty ? compareValues(x.key, y.key, collator) : sign * compareValues(x.key, y.key, collator);
      return order || x.index - y.index;
    })
    .map((entry) => entry.row);
}
