// Tables with sortable headers; numeric columns are end-aligned with tabular figures.
import { useMemo, useState, type ReactNode } from "react";
import { useTexts } from "./language";
import { Ltr } from "./ltr";
import { makeCollator, sortRows, type SortDir, type SortValue } from "./sorting";

export interface Column<T> {
  key: string;
  header: ReactNode;
  cell: (row: T) => ReactNode;
  /** Makes the column sortable. */
  sort?: (row: T) => SortValue;
  numeric?: boolean;
}

export function Table<T>({
  columns,
  rows,
  rowKey,
  empty,
  onRowClick,
  footer,
}: {
  columns: Column<T>[];
  rows: readonly T[];
  rowKey: (row: T, index: number) => string | number;
  /** Shown across all columns when there are no rows (default `common.no_data`). */
  empty?: ReactNode;
  onRowClick?: (row: T) => void;
  footer?: ReactNode;
}) {
  const { t, lang } = useTexts();
  const [order, setOrder] = useState<{ key: string; dir: SortDir } | null>(null);
  const collator = useMemo(() => makeCollator(lang), [lang]);

  const shown = useMemo(() => {
    const column = order && columns.find((c) => c.key === order.key);
    return order && column?.sort ? sortRows(rows, column.sort, order.dir, collator) : rows;
  }, [rows, columns, order, collator]);

  const press = (key: string) =>
    setOrder((was) => (was?.key === key ? { key, dir: was.dir === "asc" ? "desc" : "asc" } : { key, dir: "asc" }));

  return (
    <div className="table-wrap">
      <table className="table">
        <thead>
          <tr>
            {columns.map((c) => {
              const dir = order?.key === c.key ? order.dir : undefined;
              return (
                <th
                  key={c.key}
                  className={[c.numeric && "num", c.sort && "sortable"].filter(Boolean).join(" ") || undefined}
                  aria-sort={c.sort ? (dir === "asc" ? "ascending" : dir === "desc" ? "descending" : "none") : undefined}
                >
                  {c.sort ? (
                    // A real button: reached with Tab, pressed with Enter or Space.
                    <button type="button" className="sort-btn" onClick={() => press(c.key)}>
                      {c.header}
                      {dir && <span className="sort-mark">{dir === "asc" ? " ▲" : " ▼"}</span>}
                    </button>
                  ) : (
                    c.header
                  )}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody>
          {shown.length === 0 ? (
            <tr>
              <td className="empty" colSpan={columns.length}>
                {empty ?? t("common.no_data")}
              </td>
            </tr>
          ) : (
            shown.map((row, index) => (
              <tr
                key={rowKey(row, index)}
                className={onRowClick ? "clickable" : undefined}
                onClick={onRowClick ? () => onRowClick(row) : undefined}
              >
                {columns.map((c) => (
                  <td key={c.key} className={c.numeric ? "num" : undefined}>
                    {/* Isolated left to right, so "-2.500" keeps its sign in front in the Arabic layout. */}
                    {c.numeric ? <Ltr>{c.cell(row)}</Ltr> : c.cell(row)}
                  </td>
                ))}
              </tr>
            ))
          )}
        </tbody>
        {footer && <tfoot>{footer}</tfoot>}
      </table>
    </div>
  );
}
