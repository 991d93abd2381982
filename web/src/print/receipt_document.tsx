// The receipt of a sale or return, as printed on the roll and previewed on screen.
import { Ltr } from "../shell/ltr";
import { useTexts } from "../shell/language";
import type { FullInvoice } from "../services/sales";
import { addMonths, businessDay, formatDate, formatDateTime, formatMoney, formatPercent, formatQty } from "../core/units";
import { shopName, type DocumentSettings } from "./shop_settings";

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

function Rule() {
  return <hr className="doc-rule" />;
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
        <div className="receipt-shop">{shopName(settings, lang) || t("app.name")}</div>
        {settings.shop_address && <div>{settings.shop_address}</div>}
        {settings.shop_phone && (
          <div>
            <Ltr>{settings.shop_phone}</Ltr>
          </div>
        )}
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
          <tr>
            <td>{t("pos.invoice_no")}</td>
            <td className="doc-end">
              <Ltr>{invoice.number}</Ltr>
            </td>
          </tr>
          <tr>
            <td>{t("common.date")}</td>
            <td className="doc-end">
              <Ltr>{formatDateTime(invoice.created_at)}</Ltr>
            </td>
          </tr>
          <tr>
            <td>{t("pos.cashier")}</td>
            <td className="doc-end">{invoice.cashier}</td>
          </tr>
          {invoice.customer_name && (
            <tr>
              <td>{t("pos.customer")}</td>
              <td className="doc-end">{invoice.customer_name}</td>
            </tr>
          )}
        </tbody>
      </table>
      <Rule />
      <table className="receipt-items">
        <tbody>
          {invoice.items.map((item) => (
            <tr key={item.id}>
              <td>
                <div>{item.name}</div>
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
                <Ltr>{formatMoney(item.line_total + item.vat_amount)}</Ltr>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <Rule />
      <table className="doc-pairs receipt-totals">
        <tbody>
          <tr>
            <td>{t("pos.subtotal")}</td>
            <td className="doc-end">
              <Ltr>{formatMoney(invoice.subtotal)}</Ltr>
            </td>
          </tr>
          {invoice.discount > 0 && (
            <tr>
              <td>{t("pos.discount")}</td>
              <td className="doc-end">
                <Ltr>-{formatMoney(invoice.discount)}</Ltr>
              </td>
            </tr>
          )}
          <tr>
            <td>{t("pos.vat")}</td>
            <td className="doc-end">
              <Ltr>{formatMoney(invoice.vat_total)}</Ltr>
            </td>
          </tr>
          <tr className="receipt-total">
            <td>
              {t("pos.total")} ({t("currency.omr")})
            </td>
            <td className="doc-end">
              <Ltr>{formatMoney(invoice.total)}</Ltr>
            </td>
          </tr>
          {shownPayments(invoice).map((p, i) => (
            <tr key={i}>
              <td>{t(`pos.methods.${p.method}`)}</td>
              <td className="doc-end">
                <Ltr>{formatMoney(p.amount)}</Ltr>
              </td>
            </tr>
          ))}
          {invoice.change_given > 0 && (
            <tr>
              <td>{t("pos.change")}</td>
              <td className="doc-end">
                <Ltr>{formatMoney(invoice.change_given)}</Ltr>
              </td>
            </tr>
          )}
        </tbody>
      </table>
      <Rule />
      {settings.receipt_footer.trim() !== "" && <div className="doc-center doc-lines">{settings.receipt_footer}</div>}
      <div className="doc-center receipt-brand">Qantel POS</div>
    </div>
  );
}
