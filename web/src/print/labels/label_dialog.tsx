// Printing labels for some products (selected in the products list, or the
// lines of a purchase): how many of each, product or shelf labels, the names'
// languages, the price per kg and the expiry, and the paper. A label printer
// prints silently at its label's exact size; an A4 sheet goes through the
// print dialog.
import { useMemo, useState } from "react";
import { businessDay } from "../../core/units";
import { useApp } from "../../shell/app_context";
import { DateField } from "../../shell/date_field";
import { Dialog, DialogCancel } from "../../shell/dialog";
import { CheckBox, Choice, Spinner } from "../../shell/form_parts";
import { useAction } from "../../shell/action";
import { useTexts } from "../../shell/language";
import { PrintArea } from "../print_area";
import { print, printThroughDialog } from "../printing";
import { LabelPages, LabelPreview, labelCopies, type LabelItem, type LabelKind, type LabelOptions } from "./label_document";
import { LABEL_MM, rollDpi, rollSize, type LabelPaper } from "./label_sizes";

/** The most labels one print takes: a roll's worth, or 20 A4 sheets. */
export const MAX_LABELS = 500;

/** Copies as typed: a whole number from 0, else null. */
export function readCopies(text: string): number | null {
  const plain = text.trim();
  return /^\d{1,4}$/.test(plain) ? Number(plain) : null;
}

export function LabelDialog({ items, onClose }: { items: readonly LabelItem[]; onClose: () => void }) {
  const { t, lang } = useTexts();
  const { clock } = useApp();
  const roll = rollSize();
  const [kind, setKind] = useState<LabelKind>("product");
  const [names, setNames] = useState<LabelOptions["names"]>("ui");
  const [unitPrice, setUnitPrice] = useState(false);
  const [showExpiry, setShowExpiry] = useState(() => items.some((i) => i.expiry));
  const [paper, setPaper] = useState<LabelPaper>(roll);
  const [copies, setCopies] = useState(() => items.map((i) => String(i.copies)));
  const [expiries, setExpiries] = useState(() => items.map((i) => i.expiry ?? ""));
  const { busy, act } = useAction();

  const options: LabelOptions = { kind, names, unitPrice, expiry: showExpiry, paper, dpi: rollDpi() };
  const counts = copies.map(readCopies);
  const wanted = useMemo<LabelItem[]>(
    () => items.map((item, i) => ({ ...item, copies: counts[i] ?? 0, expiry: /^\d{4}-\d\d-\d\d$/.test(expiries[i]) ? expiries[i] : null })),
    // counts follow copies
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [items, copies, expiries],
  );
  const total = labelCopies(wanted).length;
  const problem = counts.some((n) => n === null) ? t("errors.qty_invalid") : total === 0 ? t("labels.nothing") : total > MAX_LABELS ? t("errors.qty_invalid") : "";
  const { widthMm, heightMm } = LABEL_MM[paper];

  const printLabels = () =>
    act(async () => {
      if (paper === "a4") await printThroughDialog(210, 297);
      else await print("label", widthMm, heightMm);
    });

  const paperOptions = [
    { value: roll, label: t("labels.paper_roll", { size: roll.replace("x", " × ") }) },
    { value: "a4" as const, label: t("labels.paper_a4") },
  ];
  const first = wanted.find((i) => i.copies > 0) ?? wanted[0];

  return (
    <Dialog
      title={t("labels.print")}
      size="lg"
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="button" className="btn-gold" disabled={busy || problem !== ""} aria-busy={busy} onClick={() => void printLabels()}>
            {busy && <Spinner />}
            {t("labels.print_n", { n: total })}
          </button>
        </>
      }
    >
      <div className="label-dialog">
        <div className="field-row">
          <Choice
            label={t("labels.kind")}
            value={kind}
            options={[
              { value: "product", label: t("labels.kind_product") },
              { value: "shelf", label: t("labels.kind_shelf") },
            ]}
            onChange={setKind}
          />
          <Choice label={t("labels.paper")} value={paper} options={paperOptions} onChange={setPaper} />
        </div>
        <div className="field-row">
          <Choice
            label={t("labels.names")}
            value={names}
            options={[
              { value: "ui", label: t("labels.names_ui") },
              { value: "both", label: t("labels.names_both") },
            ]}
            onChange={setNames}
          />
          <div className="label-checks">
            <CheckBox label={t("labels.unit_price")} checked={unitPrice} onChange={setUnitPrice} />
            <CheckBox label={t("labels.expiry")} checked={showExpiry} onChange={setShowExpiry} />
          </div>
        </div>
        <table className="label-items">
          <thead>
            <tr>
              <th>{t("common.name")}</th>
              <th>{t("common.qty")}</th>
              {showExpiry && <th>{t("labels.expiry")}</th>}
            </tr>
          </thead>
          <tbody>
            {wanted.map((item, i) => {
              const name = (lang === "ar" && item.product.name_ar) || item.product.name;
              return (
                <tr key={`${item.product.id}:${i}`}>
                  <td className="label-item-name" dir="auto">
                    {name}
                  </td>
                  <td>
                    <input
                      className={counts[i] === null ? "ltr-input copies-field invalid" : "ltr-input copies-field"}
                      aria-invalid={counts[i] === null || undefined}
                      aria-label={t("labels.copies_of", { name })}
                      dir="ltr"
                      inputMode="numeric"
                      value={copies[i]}
                      onChange={(e) => setCopies((all) => all.map((c, j) => (j === i ? e.target.value : c)))}
                    />
                  </td>
                  {showExpiry && (
                    <td>
                      <DateField
                        ariaLabel={`${t("labels.expiry")} · ${name}`}
                        value={expiries[i]}
                        today={businessDay(clock())}
                        onChange={(day) => setExpiries((all) => all.map((d, j) => (j === i ? day : d)))}
                      />
                    </td>
                  )}
                </tr>
              );
            })}
          </tbody>
        </table>
        {problem && (
          <p className="field-problem" role="alert">
            {problem}
          </p>
        )}
        {first && (
          <div className="label-preview" aria-hidden="true">
            <LabelPreview item={first} options={options} />
          </div>
        )}
      </div>
      <PrintArea page={paper === "a4" ? "A4" : `${widthMm}mm ${heightMm}mm`}>
        <LabelPages items={wanted} options={options} />
      </PrintArea>
    </Dialog>
  );
}
