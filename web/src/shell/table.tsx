// Tables with sortable headers; numeric columns are end-aligned with tabular
// figures. No cell wraps: a text too long for its column ends in an ellipsis
// and shows whole as a tooltip.
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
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
  /**
   * A free text (a name, notes): the column shares the room the others leave,
   * in proportion to this weight, and cuts what does not fit.
   */
  grow?: number;
  /** A code whose end tells rows apart (an invoice number): cut at its start instead. */
  keepEnd?: boolean;
  /** Controls (row actions), never cut: the cell keeps its full width. */
  controls?: boolean;
}

const CLIP = "cell-clip";

function cellClass(c: Column<never>): string {
  return [c.controls ? "controls" : CLIP, c.numeric && "num", c.grow && "grow"].filter(Boolean).join(" ");
}
/** A title this table set, so that a text that fits again loses it. */
const OWN_TITLE = "data-clip-title";

/** Whether an element's text runs past its box, by a fraction of a pixel too. */
function isCut(el: HTMLElement): boolean {
  if (el.scrollWidth > el.clientWidth) return true;
  const range = document.createRange();
  range.selectNodeContents(el);
  const width = typeof range.getBoundingClientRect === "function" ? range.getBoundingClientRect().width : 0;
  const style = getComputedStyle(el);
  const room = el.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  return width > room + 0.5;
}

/** Gives every cut cell text its whole text as a tooltip, and takes it back from texts that fit. */
export function markClippedCells(root: HTMLElement): void {
  for (const cell of root.querySelectorAll<HTMLElement>(`.${CLIP}`)) {
    const cut = [cell, ...cell.querySelectorAll<HTMLElement>(".clip")].some(isCut);
    const text = (cell.textContent ?? "").replace(/\s+/g, " ").trim();
    if (cut && text) {
      cell.title = text;
      cell.setAttribute(OWN_TITLE, "");
    } else if (cell.hasAttribute(OWN_TITLE)) {
      cell.removeAttribute("title");
      cell.removeAttribute(OWN_TITLE);
    }
  }
}

export function Table<T>({
  columns,
  rows,
  rowKey,
  empty,
  onRowClick,
  footer,
  region,
}: {
  columns: Column<T>[];
  rows: readonly T[];
  rowKey: (row: T, index: number) => string | number;
  /** Shown across all columns when there are no rows (default `common.no_data`). */
  empty?: ReactNode;
  onRowClick?: (row: T) => void;
  footer?: ReactNode;
  /**
   * A long list that scrolls in its own box: named for screen readers and
   * reached with Tab, so the arrow and page keys scroll it.
   */
  region?: string;
}) {
  const { t, lang } = useTexts();
  const [order, setOrder] = useState<{ key: string; dir: SortDir } | null>(null);
  const collator = useMemo(() => makeCollator(lang), [lang]);

  const shown = useMemo(() => {
    const column = order && columns.find((c) => c.key === order.key);
    return order && column?.sort ? sortRows(rows, column.sort, order.dir, collator) : rows;
  }, [rows, columns, order, collator]);

  const wrap = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const root = wrap.current!;
    markClippedCells(root);
    const watch = typeof ResizeObserver === "function" ? new ResizeObserver(() => markClippedCells(root)) : null;
    watch?.observe(root);
    return () => watch?.disconnect();
  }, [shown, columns]);

  const press = (key: string) =>
    setOrder((was) => (was?.key === key ? { key, dir: was.dir === "asc" ? "desc" : "asc" } : { key, dir: "asc" }));

  return (
    <div
      ref={wrap}
      className={region ? "table-wrap table-region" : "table-wrap"}
      {...(region ? { role: "region", "aria-label": region, tabIndex: 0 } : {})}
    >
      <table className="table">
        <thead>
          <tr>
            {columns.map((c) => {
              const dir = order?.key === c.key ? order.dir : undefined;
              return (
                <th
                  key={c.key}
                  className={[c.numeric && "num", c.sort && "sortable"].filter(Boolean).join(" ") || undefined}
                  style={c.grow ? { width: `${c.grow}%` } : undefined}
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
                  <td
                    key={c.key}
                    className={cellClass(c)}
                    // Its own direction, so a name in the other script is cut at its end, not its start.
                    dir={c.controls || c.numeric ? undefined : c.keepEnd ? "rtl" : "auto"}
                  >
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
