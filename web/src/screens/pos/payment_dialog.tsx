// Taking the money: cash, card and wallet in any mix, one payment per method.
// What is still to pay shows as payments are added; change comes from cash
// only; card and wallet wait for the terminal's approval (its code may be
// typed in) before they count.
import { useEffect, useRef, useState } from "react";
import { isAppError } from "../../i18n";
import { formatMoney, formatMoneyPlain, formatMoneyWithCurrency, type Money } from "../../core/units";
import { Dialog } from "../../shell/dialog";
import { Spinner } from "../../shell/form_parts";
import { useTexts } from "../../shell/language";
import { Money as MoneyText } from "../../shell/amount";
import { Ltr } from "../../shell/ltr";
import { readTypedMoney } from "../../shell/typed_numbers";
import { ConfirmDialog } from "../../shell/confirm";
import { LARGEST_NOTE, quickAmounts, readCash, type CashReading } from "./amounts";

export type PayMethod = "cash" | "card" | "mobile";

export interface Payment {
  method: PayMethod;
  amount: Money;
  /** The terminal's approval code (card and wallet). */
  reference?: string;
}

const METHODS: PayMethod[] = ["cash", "card", "mobile"];
const REFERENCE_MAX = 40;

/** What the payments leave to pay (never below 0) and the change they give. */
export function paymentState(total: Money, payments: readonly Payment[]): { due: Money; change: Money } {
  const paid = payments.reduce((sum, p) => sum + p.amount, 0);
  return { due: Math.max(0, total - paid), change: Math.max(0, paid - total) };
}

type View = { kind: "methods" } | { kind: "cash" } | { kind: "terminal"; method: "card" | "mobile" };

export function PaymentDialog({
  total,
  busy,
  onPay,
  onClose,
}: {
  total: Money;
  /** A payment is running: every further press is ignored. */
  busy: boolean;
  /** The payments, adding up to at least the total (cash above it is change). */
  onPay: (payments: Payment[]) => void;
  onClose: () => void;
}) {
  const { t, lang } = useTexts();
  const [payments, setPayments] = useState<Payment[]>([]);
  const [view, setView] = useState<View>({ kind: "methods" });
  const [askChange, setAskChange] = useState<Payment[] | null>(null);
  const body = useRef<HTMLDivElement>(null);
  const { due } = paymentState(total, payments);

  // The first control of each view takes the focus (also once a failed payment is back).
  useEffect(() => {
    if (busy || askChange) return;
    const first = body.current?.querySelector<HTMLElement>(".pay-view input, .pay-view button:not([disabled])");
    first?.focus();
    if (first instanceof HTMLInputElement) first.select();
  }, [view, busy, askChange]);

  /** Adds a payment; when everything is paid the sale completes (asking first about large change). */
  const add = (payment: Payment) => {
    if (busy) return;
    const next = [...payments.filter((p) => p.method !== payment.method), payment];
    setPayments(next);
    setView({ kind: "methods" });
    const state = paymentState(total, next);
    if (state.due > 0) return;
    if (state.change > LARGEST_NOTE) setAskChange(next);
    else onPay(next);
  };

  const used = new Set(payments.map((p) => p.method));
  return (
    <Dialog
      title={
        <>
          {t("pos.pay")}
          {" · "}
          <MoneyText value={total} lang={lang} />
        </>
      }
      dirty={payments.length > 0}
      onClose={() => !busy && onClose()}
      footer={
        view.kind === "methods" ? (
          <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
            {t("common.cancel")}
          </button>
        ) : undefined
      }
    >
      <div ref={body} className="pay-body">
        {payments.length > 0 && (
          <PaidList payments={payments} due={due} busy={busy} onRemove={(m) => setPayments((ps) => ps.filter((p) => p.method !== m))} />
        )}
        {view.kind === "methods" && (
          <div className="pay-methods pay-view">
            {due === 0 && (
              // Everything is paid but the sale failed to record: try again.
              <button type="button" className="btn-gold btn-big pay-again" disabled={busy} onClick={() => onPay(payments)}>
                {t("pos.complete_sale")}
              </button>
            )}
            {METHODS.map((method) => (
              <button
                key={method}
                type="button"
                className="pay-method"
                disabled={busy || used.has(method)}
                onClick={() => setView(method === "cash" ? { kind: "cash" } : { kind: "terminal", method })}
              >
                {t(`pos.methods.${method}`)}
              </button>
            ))}
          </div>
        )}
        {view.kind === "cash" && <CashView key={due} due={due} busy={busy} onAdd={add} onBack={() => setView({ kind: "methods" })} />}
        {view.kind === "terminal" && (
          <TerminalView key={due} method={view.method} due={due} busy={busy} onAdd={add} onBack={() => setView({ kind: "methods" })} />
        )}
        {busy && (
          <p className="pay-busy" role="status">
            <Spinner /> {t("pos.paying")}
          </p>
        )}
      </div>
      {askChange && (
        <ConfirmDialog
          message={t("pos.large_change_confirm", { change: formatMoneyWithCurrency(paymentState(total, askChange).change, lang) })}
          onYes={() => {
            const confirmed = askChange;
            setAskChange(null);
            onPay(confirmed);
          }}
          onNo={() => {
            setAskChange(null);
            setPayments((ps) => ps.filter((p) => p.method !== "cash"));
            setView({ kind: "cash" });
          }}
        />
      )}
    </Dialog>
  );
}

function PaidList({ payments, due, busy, onRemove }: { payments: Payment[]; due: Money; busy: boolean; onRemove: (m: PayMethod) => void }) {
  const { t, lang } = useTexts();
  return (
    <div className="paid-list">
      <ul>
        {payments.map((p) => (
          <li key={p.method}>
            <span className="paid-method">
              {t(`pos.methods.${p.method}`)}
              {p.reference && <Ltr className="paid-ref">{p.reference}</Ltr>}
            </span>
            <MoneyText value={p.amount} lang={lang} />
            <button type="button" className="icon-btn" disabled={busy} aria-label={`${t("common.delete")} ${t(`pos.methods.${p.method}`)}`} onClick={() => onRemove(p.method)}>
              ✕
            </button>
          </li>
        ))}
      </ul>
      <div className="paid-due" data-testid="pay-due">
        <span>{t("pos.remaining")}</span>
        <MoneyText value={due} lang={lang} />
      </div>
    </div>
  );
}

function CashView({ due, busy, onAdd, onBack }: { due: Money; busy: boolean; onAdd: (p: Payment) => void; onBack: () => void }) {
  const { t, lang } = useTexts();
  const [text, setText] = useState(formatMoneyPlain(due));
  const reading = readCash(text, due);
  const ready = reading.kind === "enough" || (reading.kind === "short" && reading.amount > 0);
  const take = () => {
    if (busy || !ready) return;
    onAdd({ method: "cash", amount: (reading as { amount: Money }).amount });
  };
  return (
    <form
      className="cash-view pay-view"
      onSubmit={(event) => {
        event.preventDefault();
        take();
      }}
    >
      <label className="cash-label" htmlFor="cash-received">
        {t("pos.received")}
      </label>
      <input
        id="cash-received"
        className="cash-field"
        dir="ltr"
        inputMode="decimal"
        placeholder="0.000"
        autoComplete="off"
        value={text}
        aria-invalid={reading.kind === "unreadable" || reading.kind === "barcode" || undefined}
        onFocus={(event) => event.target.select()}
        onChange={(event) => setText(event.target.value)}
      />
      <div className="quick-amounts">
        {quickAmounts(due).map((amount) => (
          <button key={amount} type="button" className="quick-amount" onClick={() => setText(formatMoneyPlain(amount))}>
            {amount === due ? t("pos.exact") : <Ltr>{formatMoney(amount)}</Ltr>}
          </button>
        ))}
      </div>
      <CashPanel reading={reading} lang={lang} />
      <div className="pay-actions">
        <button type="button" className="btn-ghost" disabled={busy} onClick={onBack}>
          {t("common.back")}
        </button>
        <button type="submit" className="btn-gold btn-big" disabled={busy || !ready}>
          {reading.kind === "short" ? t("pos.add_payment") : t("pos.complete_sale")}
        </button>
      </div>
    </form>
  );
}

function CashPanel({ reading, lang }: { reading: CashReading; lang: string }) {
  const { t } = useTexts();
  switch (reading.kind) {
    case "enough":
      return (
        <div className="cash-panel change" role="status">
          <span>{t("pos.change")}</span>
          <MoneyText value={reading.change} lang={lang} />
        </div>
      );
    case "short":
      return (
        <div className="cash-panel missing" role="status">
          <span>{t("pos.missing")}</span>
          <MoneyText value={reading.missing} lang={lang} />
        </div>
      );
    case "barcode":
      return (
        <div className="cash-panel missing" role="alert">
          <span>{t("errors.barcode_typed")}</span>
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

/** Card or wallet: the amount (at most what is due) and the terminal's approval. */
function TerminalView({
  method,
  due,
  busy,
  onAdd,
  onBack,
}: {
  method: "card" | "mobile";
  due: Money;
  busy: boolean;
  onAdd: (p: Payment) => void;
  onBack: () => void;
}) {
  const { t } = useTexts();
  const [text, setText] = useState(formatMoneyPlain(due));
  const [reference, setReference] = useState("");
  let amount: Money | undefined;
  let problem: string | undefined;
  try {
    amount = readTypedMoney(text);
    if (amount <= 0) problem = "errors.amount_invalid";
    else if (amount > due) problem = "errors.overpay_noncash";
  } catch (err) {
    problem = isAppError(err) && err.code === "barcode_typed" ? "errors.barcode_typed" : "errors.amount_invalid";
  }
  const ok = amount !== undefined && problem === undefined;
  return (
    <form
      className="terminal-view pay-view"
      onSubmit={(event) => {
        event.preventDefault();
        if (!busy && ok) onAdd({ method, amount: amount!, reference: reference.trim() || undefined });
      }}
    >
      <div className="field">
        <label htmlFor="terminal-amount">{t("common.amount")}</label>
        <input
          id="terminal-amount"
          className="cash-field"
          dir="ltr"
          inputMode="decimal"
          autoComplete="off"
          value={text}
          aria-invalid={!ok || undefined}
          onFocus={(event) => event.target.select()}
          onChange={(event) => setText(event.target.value)}
        />
        {problem && (
          <p className="form-error" role="alert">
            {t(problem)}
          </p>
        )}
      </div>
      <div className="field">
        <label htmlFor="terminal-reference">{t("pos.approval_code")}</label>
        <input
          id="terminal-reference"
          dir="ltr"
          lang="en"
          autoComplete="off"
          maxLength={REFERENCE_MAX}
          value={reference}
          onChange={(event) => setReference(event.target.value)}
        />
      </div>
      <p className="terminal-note">{t("pos.terminal_confirm")}</p>
      <div className="pay-actions">
        <button type="button" className="btn-ghost" disabled={busy} onClick={onBack}>
          {t("common.back")}
        </button>
        <button type="submit" className="btn-gold btn-big" disabled={busy || !ok}>
          {t("pos.approved")}
        </button>
      </div>
    </form>
  );
}
