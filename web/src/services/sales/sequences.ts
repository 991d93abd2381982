// Document counters and numbers. Counters never reset and are shared by all
// tills; a rolled-back transaction gives its number back.
import type { Query } from "../../core/db";

export async function nextSequence(q: Query, name: string): Promise<number> {
  const row = await q.get<{ value: number }>(
    "INSERT INTO sequences (name, value) VALUES (?, 1) " +
      "ON CONFLICT(name) DO UPDATE SET value = value + 1 RETURNING value",
    [name],
  );
  if (!row) throw new Error(`sequence ${name} returned no value`);
  return row.value;
}

/** INV-20250301-000042: prefix, the day without dashes, the counter of at least six digits. */
export function documentNumber(prefix: string, day: string, n: number): string {
  return `${prefix}-${day.replaceAll("-", "")}-${String(n).padStart(6, "0")}`;
}
