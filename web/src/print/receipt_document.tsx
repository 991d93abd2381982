// The receipt of a sale or return, as printed on the roll and previewed on screen.
import type { ReactNode } from "react";
import { Ltr } from "../shell/ltr";
import { useTexts } from "../shell/language";
import type { FullInvoice } from "../services/sales";
import { addMonths, businessDay, formatDate, formatDateTime, formatMoney, formatPercent, formatQty } from "../core/units";
import { ShopHeader } from "./shop_header";
import type { DocumentSettings, ReceiptItemNames } from "./shop_settings";

/** The last day an item sold at `createdAt` is covered. */
export function warrantyEnd(createdAt: string, months: number): string {
  return addMonths(businessDay(new Date(createdAt)), months);
}

/**
 * The payment rows as the customer sees them: with change, the cash row shows
 * what was handed over (the cash kept plus the change), so the rows add up.
 */
export function shownPayments(invoice: FullInvoice): { method: string; amount: number }[] {
  const rows = invoice.payments.map((p) => ({ method: p.method, amount: p.amount }));
  if (invoice.change_given > 0) {
    const cash = rows.find((p) => p.method === "cash");
    if (cash) cash.amount += invoice.change_given;
    else rows.push({ method: "cash", amount: invoice.change_given });
  }
  return rows;
}

/**
 * The lines of an item's name as the receipt prints it. A line sold before
 * its English name was kept prints its stored name under every choice, so an
 * old receipt reprints as it was.
 */
export function itemNameLines(item: { name: string; name_en: string | null }, choice: ReceiptItemNames): string[] {
  const english = item.name_en && item.name_en.trim() !== "" ? item.name_en : null;
  if (!english || choice === "ar") return [item.name];
  if (choice === "en") return [english];
  return english === item.name ? [item.name] : [item.name, english];
}

function Rule() {
  return <hr className="doc-rule" />;
}

/** A label at the start, its value at the end. */
function Pair({ label, className, children }: { label: ReactNode; className?: string; children: ReactNode }) {
  return (
    <tr className={className}>
      <td>{label}</td>
      <td className="doc-end">{children}</td>
    </tr>
  );
}

/** An amount as the receipt prints it: left to right. */
function Amount({ value, sign = "" }: { value: number; sign?: string }) {
  return (
    <Ltr>
      {sign}
      {formatMoney(value)}
    </Ltr>
  );
}

export function ReceiptDocument({ invoice, settings }: { invoice: FullInvoice; settings: DocumentSettings }) {
  const { t, lang } = useTexts();
  const sale = invoice.kind === "sale";
  const heading =
    (sale ? t("pos.tax_invoice") : t("invoices.kind.return")) +
    (invoice.status === "void" ? ` — ${t("invoices.status.void")}` : "");
  return (
    <div className="receipt-doc" style={{ width: `${settings.receipt_width_mm}mm` }}>
      <div className="doc-center">
        <ShopHeader settings={settings} nameClass="receipt-shop" />
        {settings.vat_number && (
          <div>
            {t("pos.vatin")}: <Ltr>{settings.vat_number}</Ltr>
          </div>
        )}
        <div className="doc-bold receipt-heading">{heading}</div>
      </div>
      <Rule />
      <table className="doc-pairs">
        <tbody>
          <Pair label={t("pos.invoice_no")}>
            <Ltr>{invoice.number}</Ltr>
          </Pair>
          <Pair label={t("common.date")}>
            <Ltr>{formatDateTime(invoice.created_at)}</Ltr>
          </Pair>
          {invoice.original_number && (
            <Pair label={t("pos.original_invoice")}>
              <Ltr>{invoice.original_number}</Ltr>
              {invoice.original_created_at && (
                <div className="doc-small">
                  <Ltr>{formatDateTime(invoice.original_created_at)}</Ltr>
                </div>
              )}
            </Pair>
          )}
          <Pair label={t("pos.cashier")}>
            <bdi>{invoice.cashier}</bdi>
          </Pair>
          {invoice.customer_name && (
            <Pair label={t("pos.customer")}>
              <bdi>{invoice.customer_name}</bdi>
            </Pair>
          )}
        </tbody>
      </table>
      <Rule />
      <table className="receipt-items">
        <tbody>
          {invoice.items.map((item) => (
            <tr key={item.id}>
              <td>
                {itemNameLines(item, settings.receipt_item_names).map((line, i) => (
                  <div key={i} className={i > 0 ? "doc-small" : undefined}>
                    <bdi>{line}</bdi>
                  </div>
                ))}
                <div className="doc-small">
                  <Ltr>
                    {formatQty(item.qty)} × {formatMoney(item.unit_price)}
                    {item.discount > 0 && ` − ${formatMoney(item.discount)}`} · {formatPercent(item.vat_rate)}
                  </Ltr>
                </div>
                {sale && item.warranty_months > 0 && (
                  <div className="doc-small receipt-warranty">
                    {t("warranty.until", { date: formatDate(warrantyEnd(invoice.created_at, item.warranty_months), lang) })}
                  </div>
                )}
              </td>
              <td className="doc-end doc-nowrap">
                <Amount value={item.line_total + item.vat_amount} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <Rule />
      <table className="doc-pairs receipt-totals">
        <tbody>
          <Pair label={t("pos.subtotal")}>
            <Amount value={invoice.subtotal} />
          </Pair>
          {invoice.discount > 0 && (
            <Pair label={t("pos.discount")}>
              <Amount value={invoice.discount} sign="-" />
            </Pair>
          )}
          <Pair label={t("pos.vat")}>
            <Amount value={invoice.vat_total} />
          </Pair>
          <Pair label={`${t("pos.total")} (${t("currency.omr")})`} className="receipt-total">
            <Amount value={invoice.total} />
          </Pair>
          {shownPayments(invoice).map((p, i) => (
            <Pair key={i} label={t(`pos.methods.${p.method}`)}>
              <Amount value={p.amount} />
            </Pair>
          ))}
          {invoice.change_given > 0 && (
            <Pair label={t("pos.change")}>
              <Amount value={invoice.change_given} />
            </Pair>
          )}
        </tbody>
      </table>
      <Rule />
      {settings.receipt_footer.trim() !== "" && <div className="doc-center doc-lines">{settings.receipt_footer}</div>}
      <div className="doc-center receipt-brand">Qantel POS</div>
    </div>
  );
}
