// Runs an import operation over parsed rows in small batches: the page stays
// responsive, progress can be shown, and LAN devices send short requests.
// Each batch is one operation; rows never depend on each other.
import type { RowError } from "./sheet_types";

export interface ImportTotals {
  created: number;
  updated: number;
  /** Parser errors and the operation's row errors, by sheet row number. */
  errors: RowError[];
  /** What the operation did not do for rows it took (an existing product's stock), by row. */
  notes: RowError[];
  /** Why the import stopped early; the rows of earlier batches stay imported. */
  failure?: unknown;
}

export interface OperationResult {
  created: number;
  updated?: number;
  errors: { row: unknown; message: string; field?: string }[];
  notes?: { row: unknown; field: string; problem: string; params?: Record<string, string> }[];
}

export const IMPORT_BATCH_ROWS = 50;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function importInBatches<R>(
  rows: readonly R[],
  parserErrors: readonly RowError[],
  runBatch: (batch: R[]) => Promise<OperationResult>,
  onProgress: (done: number, total: number) => void = () => {},
  batchRows = IMPORT_BATCH_ROWS,
): Promise<ImportTotals> {
  const totals: ImportTotals = { created: 0, updated: 0, errors: [...parserErrors], notes: [] };
  onProgress(0, rows.length);
  for (let start = 0; start < rows.length; start += batchRows) {
    const batch = rows.slice(start, start + batchRows);
    try {
      const result = await runBatch(batch);
      totals.created += result.created;
      totals.updated += result.updated ?? 0;
      for (const { row, message, field } of result.errors) {
        totals.errors.push({ row: Number(row), ...(field ? { field } : {}), problem: message, code: true });
      }
      for (const { row, field, problem, params } of result.notes ?? []) {
        totals.notes.push({ row: Number(row), field, problem, ...(params ? { params } : {}) });
      }
    } catch (failure) {
      totals.failure = failure;
      break;
    }
    onProgress(Math.min(start + batchRows, rows.length), rows.length);
    await nextTask();
  }
  totals.errors.sort((a, b) => a.row - b.row);
  totals.notes.sort((a, b) => a.row - b.row);
  return totals;
}

/** Every row of a list read page by page, until a page comes back short. */
export async function allPages<T>(fetchPage: (offset: number, limit: number) => Promise<T[]>, pageRows = 1000): Promise<T[]> {
  const rows: T[] = [];
  for (let offset = 0; ; offset += pageRows) {
    const page = await fetchPage(offset, pageRows);
    rows.push(...page);
    if (page.length < pageRows) return rows;
  }
}
