// Taking the money: cash with the change shown, or card for the exact total.
import { useEffect, useRef, useState } from "react";
import { formatMoney, formatMoneyPlain } from "../../core/units";
import { Dialog } from "../../shell/dialog";
import { Spinner } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { Money } from "../../shell/amount";
import { Ltr } from "../../shell/ltr";
import { quickAmounts, readCash } from "./amounts";

export interface Payment {
  method: "cash" | "card";
  amount: number;
}

export function PaymentDialog({
  total,
  busy,
  onPay,
  onClose,
}: {
  total: number;
  /** A payment is running: every further press is ignored. */
  busy: boolean;
  onPay: (payment: Payment) => void;
  onClose: () => void;
}) {
  const { t, lang } = useTexts();
  const [view, setView] = useState<"methods" | "cash">("methods");
  const [text, setText] = useState(formatMoneyPlain(total));
  const cashField = useRef<HTMLInputElement>(null);
  const cashButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (view === "cash") cashField.current?.select();
    else cashButton.current?.focus();
  }, [view]);

  const reading = readCash(text, total);
  const complete = () => {
    if (busy || reading.kind !== "enough") return;
    onPay({ method: "cash", amount: reading.amount });
  };

  return (
    <Dialog
      title={
        <>
          {t("pos.pay")}
          {" · "}
          <Money value={total} lang={lang} />
        </>
      }
      onClose={() => !busy && onClose()}
      footer={
        view === "methods" ? (
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            {t("common.cancel")}
          </button>
        ) : (
          <>
            <button type="button" className="btn-ghost" disabled={busy} onClick={() => setView("methods")}>
              {t("common.back")}
            </button>
            <button type="button" className="btn-gold btn-big" disabled={busy || reading.kind !== "enough"} onClick={complete}>
              {busy && <Spinner />}
              {t("pos.complete_sale")}
            </button>
          </>
        )
      }
    >
      {view === "methods" ? (
        <div className="pay-methods">
          <button ref={cashButton} type="button" className="pay-method" data-autofocus disabled={busy} onClick={() => setView("cash")}>
            {t("pos.methods.cash")}
          </button>
          <button type="button" className="pay-method" disabled={busy} onClick={() => !busy && onPay({ method: "card", amount: total })}>
            {busy && <Spinner />}
            {t("pos.methods.card")}
          </button>
        </div>
      ) : (
        <div className="cash-view">
          <label className="cash-label" htmlFor="cash-received">
            {t("pos.received")}
          </label>
          <input
            id="cash-received"
            ref={cashField}
            className="cash-field"
            dir="ltr"
            inputMode="decimal"
            placeholder="0.000"
            autoComplete="off"
            value={text}
            onFocus={(event) => event.target.select()}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                complete();
              }
            }}
          />
          <div className="quick-amounts">
            {quickAmounts(total).map((amount) => (
              <button key={amount} type="button" className="quick-amount" onClick={() => setText(formatMoneyPlain(amount))}>
                {amount === total ? t("pos.exact") : <Ltr>{formatMoney(amount)}</Ltr>}
              </button>
            ))}
          </div>
          <CashPanel reading={reading} lang={lang} />
        </div>
      )}
    </Dialog>
  );
}

function CashPanel({ reading, lang }: { reading: ReturnType<typeof readCash>; lang: string }) {
  const { t } = useTexts();
  switch (reading.kind) {
    case "enough":
      return (
        <div className="cash-panel change" role="status">
          <span>{t("pos.change")}</span>
          <Money value={reading.change} lang={lang} />
        </div>
      );
    case "short":
      return (
        <div className="cash-panel missing" role="status">
          <span>{t("pos.missing")}</span>
          <Money value={reading.missing} lang={lang} />
        </div>
      );
    case "too_large":
      return (
        <div className="cash-panel missing" role="alert">
          <span>{t("errors.amount_invalid")}</span>
        </div>
      );
    default:
      return (
        <div className="cash-panel" role="status">
          <Ltr>—</Ltr>
        </div>
      );
  }
}
