// The return of a sale's items and the void of an invoice.
import { useState, type FormEvent } from "react";
import type { Api } from "../../api";
import { formatQty } from "../../core/units";
import { readTypedQty } from "../../shell/typed_numbers";
import { Choice, Dialog, DialogCancel, Field, FormError, Ltr, Money, useAction, useApp, useData, useNames, useTexts } from "../../shell";
import { useDrawerPulse } from "../../print";
import { useRefundQuote } from "./refund_quote";

type FullInvoice = NonNullable<Awaited<ReturnType<Api["getInvoice"]>>>;

const REFUND_METHODS = ["cash", "card", "mobile"] as const;
const VOID_REASON_MAX = 200;

/** One row per distinct product of the sale, in the sale's order, named as `nameOf` shows a sale line. */
function saleProducts(sale: FullInvoice, nameOf: (item: FullInvoice["items"][number]) => string): { productId: number; name: string }[] {
  const seen = new Map<number, string>();
  for (const item of sale.items) if (item.product_id != null && !seen.has(item.product_id)) seen.set(item.product_id, nameOf(item));
  return [...seen].map(([productId, name]) => ({ productId, name }));
}

/** The return lines of the entered texts; every quantity read with up to three decimals. */
export function returnLines(entries: Record<number, string>): { productId: number; qty: number }[] {
  return Object.entries(entries)
    .filter(([, text]) => text.trim() !== "")
    .map(([id, text]) => ({ productId: Number(id), qty: readTypedQty(text, "kg") }));
}

export function ReturnDialog({ sale, onClose, onDone }: { sale: FullInvoice; onClose: () => void; onDone: (ret: FullInvoice) => void }) {
  const { t, errText, lang } = useTexts();
  const names = useNames();
  const { api, run } = useApp();
  const { data: left } = useData<[number, number][] | null>(() => api.returnable(sale.id), [api, sale.id], null);
  const [entries, setEntries] = useState<Record<number, string>>({});
  const quote = useRefundQuote(api, sale.id, () => returnLines(entries), JSON.stringify(entries));
  const pulseDrawer = useDrawerPulse();
  const [method, setMethod] = useState<string>("cash");
  const [notes, setNotes] = useState("");
  const [error, setError] = useState("");
  const { busy, act } = useAction();
  const remaining = new Map(left ?? []);

  const confirm = (event?: FormEvent) => {
    event?.preventDefault();
    let lines: { productId: number; qty: number }[];
    try {
      lines = returnLines(entries);
    } catch (err) {
      setError(errText(err));
      return;
    }
    setError("");
    void act(async () => {
      const ret = await run(
        (a) => a.createReturn({ originalId: sale.id, lines, refundMethod: method, notes: notes.trim() || null }),
        t("common.saved"),
      );
      if (!ret) return;
      if (method === "cash") void pulseDrawer();
      onDone(ret);
    });
  };

  return (
    <Dialog
      title={
        <>
          {t("invoices.return_items")} · <Ltr>{sale.number}</Ltr>
        </>
      }
      size="lg"
      dirty={Object.values(entries).some((v) => v.trim() !== "") || notes !== ""}
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="return-form" className="btn-gold" disabled={busy || !left} aria-busy={busy}>
            {t("common.confirm")}
          </button>
        </>
      }
    >
      <form id="return-form" onSubmit={confirm} noValidate>
        <table className="table">
          <thead>
            <tr>
              <th>{t("common.name")}</th>
              <th className="num">{t("invoices.returnable")}</th>
              <th>{t("common.qty")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {saleProducts(sale, names.stored).map(({ productId, name }) => {
              const max = remaining.get(productId) ?? 0;
              return (
                <tr key={productId}>
                  <td>{name}</td>
                  <td className="num">
                    <Ltr>{formatQty(max)}</Ltr>
                  </td>
                  <td>
                    <input
                      className="qty-input ltr-input"
                      dir="ltr"
                      inputMode="decimal"
                      aria-label={`${t("common.qty")} · ${name}`}
                      disabled={max <= 0}
                      value={entries[productId] ?? ""}
                      onChange={(e) => setEntries((all) => ({ ...all, [productId]: e.target.value }))}
                    />
                  </td>
                  <td>
                    {max > 0 && (
                      <button
                        type="button"
                        className="btn-ghost"
                        aria-label={`${t("common.all")} · ${name}`}
                        onClick={() => setEntries((all) => ({ ...all, [productId]: formatQty(max) }))}
                      >
                        {t("common.all")}
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <Choice
          label={t("invoices.refund_method")}
          value={method}
          options={REFUND_METHODS.map((m) => ({ value: m, label: t(`pos.methods.${m}`) }))}
          onChange={setMethod}
        />
        <Field label={t("common.notes")} value={notes} onChange={(e) => setNotes(e.target.value)} />
        {quote?.total != null && (
          <p className="refund-preview" role="status">
            {t("invoices.refund")}: <Money value={quote.total} lang={lang} /> · {t(`pos.methods.${method}`)}
          </p>
        )}
        <FormError>{error || (quote?.error ? errText(quote.error) : "")}</FormError>
      </form>
    </Dialog>
  );
}

export function VoidDialog({ invoice, onClose, onDone }: { invoice: FullInvoice; onClose: () => void; onDone: () => void }) {
  const { t } = useTexts();
  const { run } = useApp();
  const [reason, setReason] = useState("");
  const { busy, act } = useAction();
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    void act(async () => {
      const done = await run(async (a) => {
        await a.voidInvoice({ id: invoice.id, reason });
        return true;
      }, t("common.saved"));
      if (done) onDone();
    });
  };
  return (
    <Dialog
      title={
        <>
          {t("invoices.void")} · <Ltr>{invoice.number}</Ltr>
        </>
      }
      size="sm"
      dirty={reason !== ""}
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="void-form" className="btn-danger" disabled={busy} aria-busy={busy}>
            {t("invoices.void")}
          </button>
        </>
      }
    >
      <form id="void-form" onSubmit={submit} noValidate>
        <Field label={t("invoices.void_reason")} maxLength={VOID_REASON_MAX} value={reason} onChange={(e) => setReason(e.target.value)} />
      </form>
    </Dialog>
  );
}
