// The warranty certificate of a sale, on A5 or A4.
import { Ltr } from "../shell/ltr";
import { useTexts } from "../shell/language";
import type { FullInvoice, WarrantyRow } from "../services/sales";
import { formatDate, formatQty } from "../core/units";
import { warrantyEnd } from "./receipt_document";
import { ShopHeader } from "./shop_header";
import { warrantyPaper, type DocumentSettings } from "./shop_settings";

/** A sale's item under warranty with the quantity it still covers after returns. */
export interface CoveredItem {
  id: number;
  name: string;
  qty: number;
  warranty_months: number;
}

/**
 * The invoice's lines that a warranty still covers, in line order, with the
 * quantity the warranties list gives each (returns taken off line by line);
 * a line it does not list was returned in full.
 */
export function coveredItems(invoice: FullInvoice, rows: readonly Pick<WarrantyRow, "id" | "invoice_id" | "qty">[]): CoveredItem[] {
  const left = new Map(rows.filter((r) => r.invoice_id === invoice.id).map((r) => [r.id, r.qty]));
  return invoice.items
    .filter((item) => item.warranty_months > 0 && (left.get(item.id) ?? 0) > 0)
    .map((item) => ({ id: item.id, name: item.name, qty: left.get(item.id)!, warranty_months: item.warranty_months }));
}

export function WarrantyDocument({
  invoice,
  items,
  settings,
}: {
  invoice: FullInvoice;
  items: readonly CoveredItem[];
  settings: DocumentSettings;
}) {
  const { t, lang } = useTexts();
  const paper = warrantyPaper(settings);
  const term = (months: number) =>
    months % 12 === 0 ? t("warranty.years", { n: months / 12 }) : t("warranty.months", { n: months });
  return (
    <div className="warranty-doc" style={{ width: `${paper.widthMm}mm`, minHeight: `${paper.heightMm}mm` }}>
      <div className="doc-center">
        <ShopHeader settings={settings} nameClass="warranty-shop" />
        <div className="warranty-title">{t("warranty.doc_title")}</div>
      </div>
      <table className="warranty-details">
        <tbody>
          <tr>
            <td>{t("warranty.invoice")}</td>
            <td>
              <Ltr>{invoice.number}</Ltr>
            </td>
          </tr>
          <tr>
            <td>{t("warranty.sold")}</td>
            <td>{formatDate(invoice.created_at, lang)}</td>
          </tr>
          <tr>
            <td>{t("warranty.customer")}</td>
            <td>{invoice.customer_name !== null ? <bdi>{invoice.customer_name}</bdi> : t("warranty.walk_in")}</td>
          </tr>
        </tbody>
      </table>
      <table className="warranty-items">
        <thead>
          <tr>
            <th>{t("warranty.item")}</th>
            <th>{t("common.qty")}</th>
            <th>{t("warranty.term")}</th>
            <th>{t("warranty.until_col")}</th>
          </tr>
        </thead>
        <tbody>
          {items.map((item) => (
            <tr key={item.id}>
              <td>
                <bdi>{item.name}</bdi>
              </td>
              <td>
                <Ltr>{formatQty(item.qty)}</Ltr>
              </td>
              <td>{term(item.warranty_months)}</td>
              <td>{formatDate(warrantyEnd(invoice.created_at, item.warranty_months), lang)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="warranty-note">{t("warranty.doc_note")}</p>
      <p className="doc-bold">{t("warranty.doc_unclaimed")}</p>
      <div className="warranty-signature">{t("warranty.signature")}</div>
    </div>
  );
}
