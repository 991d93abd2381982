// Hands a long list to the table a slice at a time, one slice per task, so
// drawing a thousand rows never holds the page (and the LAN devices it
// serves) for a second at once.
import { useEffect, useState } from "react";

export const ROWS_PER_STEP = 100;

export function useRowsInSteps<T>(rows: readonly T[], step = ROWS_PER_STEP): readonly T[] {
  const [list, setList] = useState(rows);
  const [shown, setShown] = useState(step);
  // A new list starts again from its first slice in this very render, never drawn whole.
  if (list !== rows) {
    setList(rows);
    setShown(step);
  }
  const count = list !== rows ? step : shown;
  useEffect(() => {
    if (count >= rows.length) return;
    const next = setTimeout(() => setShown(count + step), 0);
    return () => clearTimeout(next);
  }, [count, rows, step]);
  return count >= rows.length ? rows : rows.slice(0, count);
}
