// The discount on the whole invoice, as an amount or a percent of the lines' nets.
import { useState } from "react";
import { formatMoneyPlain } from "../../core/units";
import { isAppError } from "../../i18n";
import { readTypedMoney } from "../../shell/typed_numbers";
import { Dialog } from "../../shell/dialog";
import { FormError } from "../../shell/form_parts";
import { Money } from "../../shell/amount";
import { useTexts } from "../../shell/language";
import { percentDiscount } from "./amounts";

export function InvoiceDiscountDialog({
  base,
  current,
  onApply,
  onClose,
}: {
  base: number;
  current: number;
  onApply: (discount: number) => void;
  onClose: () => void;
}) {
  const { t, lang } = useTexts();
  const [mode, setMode] = useState<"amount" | "percent">("amount");
  const [text, setText] = useState(current === 0 ? "" : formatMoneyPlain(current));
  const [error, setError] = useState("");

  const apply = () => {
    let discount: number;
    try {
      discount = mode === "amount" ? readTypedMoney(text, true) : percentDiscount(base, text);
    } catch (err) {
      return setError(t(isAppError(err) && err.code === "barcode_typed" ? "errors.barcode_typed" : "errors.discount_invalid"));
    }
    if (discount < 0 || discount > base) return setError(t("errors.discount_invalid"));
    onApply(discount);
    onClose();
  };

  return (
    <Dialog
      title={t("pos.invoice_discount")}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <button
            type="button"
            className="btn-ghost"
            onClick={() => {
              onApply(0);
              onClose();
            }}
          >
            {t("common.delete")}
          </button>
          <button type="button" className="btn-gold" onClick={apply}>
            {t("common.apply")}
          </button>
        </>
      }
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          apply();
        }}
      >
        <div className="segmented" role="radiogroup" aria-label={t("pos.invoice_discount")}>
          {(["amount", "percent"] as const).map((m) => (
            <button
              key={m}
              type="button"
              role="radio"
              aria-checked={mode === m}
              className={mode === m ? "segment on" : "segment"}
              onClick={() => {
                setMode(m);
                setError("");
              }}
            >
              {m === "amount" ? t("currency.omr") : "%"}
            </button>
          ))}
        </div>
        <div className="field">
          <input
            aria-label={t("pos.invoice_discount")}
            dir="ltr"
            className="ltr-input"
            inputMode="decimal"
            placeholder={mode === "amount" ? "0.000" : "0"}
            value={text}
            onChange={(event) => {
              setText(event.target.value);
              setError("");
            }}
          />
          <small className="hint">
            {t("pos.subtotal")}: <Money value={base} lang={lang} />
          </small>
        </div>
        <FormError>{error}</FormError>
      </form>
    </Dialog>
  );
}
