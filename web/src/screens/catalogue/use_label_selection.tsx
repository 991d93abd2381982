// The products list's labels: a tick box on each row, "Print labels (n)" for
// the ticked ones (one copy each to start with), and the label dialog.
import { useMemo, useState, type ReactNode } from "react";
import { LabelDialog, type LabelItem } from "../../print/labels";
import { useNames, useTexts, type Column } from "../../shell";
import type { Product } from "./product_types";

export function useLabelSelection(rows: readonly Product[]): { column: Column<Product>; button: ReactNode; dialog: ReactNode } {
  const { t } = useTexts();
  const names = useNames();
  const [chosen, setChosen] = useState<ReadonlySet<number>>(new Set());
  const [printing, setPrinting] = useState<LabelItem[] | null>(null);
  // Only rows still listed count: a filter that hides a ticked row leaves it out.
  const selected = useMemo(() => rows.filter((p) => chosen.has(p.id)), [rows, chosen]);
  const all = rows.length > 0 && selected.length === rows.length;

  const flip = (id: number, on: boolean) =>
    setChosen((was) => {
      const next = new Set(was);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const column: Column<Product> = {
    key: "select",
    controls: true,
    header: (
      <label className="select-box">
        <input
          type="checkbox"
          aria-label={t("labels.select_all")}
          checked={all}
          onChange={(e) => setChosen(e.target.checked ? new Set(rows.map((p) => p.id)) : new Set())}
        />
      </label>
    ),
    cell: (p) => (
      // A press here ticks the row; it never opens the product.
      <label className="select-box" onClick={(e) => e.stopPropagation()}>
        <input type="checkbox" aria-label={t("labels.select", { name: names.of(p) })} checked={chosen.has(p.id)} onChange={(e) => flip(p.id, e.target.checked)} />
      </label>
    ),
  };

  const button =
    selected.length > 0 ? (
      <button type="button" className="btn-ghost" onClick={() => setPrinting(selected.map((product) => ({ product, copies: 1 })))}>
        {t("labels.print_n", { n: selected.length })}
      </button>
    ) : null;

  const dialog = printing && <LabelDialog items={printing} onClose={() => setPrinting(null)} />;
  return { column, button, dialog };
}
