// The list screens' period filter: timestamps compare as text, so a period of
// business days is the half-open range from <= column < to.

export interface TimeRange {
  from?: unknown;
  to?: unknown;
}

/**
 * Conditions and parameters for `from <= column < to`. A bound that is not a
 * non-empty text is left out. `column` is always a literal of the caller's SQL.
 */
export function timeRangeFilter(column: string, range: TimeRange): { where: string[]; params: string[] } {
  const where: string[] = [];
  const params: string[] = [];
  if (typeof range.from === "string" && range.from !== "") {
    where.push(`${column} >= ?`);
    params.push(range.from);
  }
  if (typeof range.to === "string" && range.to !== "") {
    where.push(`${column} < ?`);
    params.push(range.to);
  }
  return { where, params };
}
