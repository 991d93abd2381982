// Subtotal, discount, VAT and the total on its dark band; the refusal text
// while the core's rule refuses the cart.
import { formatMoneyWithCurrency } from "../../core/units";
import { useTexts } from "../../shell/language";
import { Money } from "../../shell/amount";
import { Ltr } from "../../shell/ltr";
import type { CartFigures } from "./totals";

function Amount({ value, lang, prefix = "" }: { value: number | undefined; lang: string; prefix?: string }) {
  if (value === undefined) return <Ltr>—</Ltr>;
  return (
    <span title={formatMoneyWithCurrency(value, lang)}>
      <Money value={value} lang={lang} compact sign={prefix} />
    </span>
  );
}

export function TotalsBox({
  figures,
  onInvoiceDiscount,
}: {
  figures: CartFigures;
  /** Present when the user may give a discount and the cart has lines. */
  onInvoiceDiscount?: () => void;
}) {
  const { t, lang, errText } = useTexts();
  const totals = figures.totals ?? undefined;
  return (
    <section className="totals-box" aria-label={t("pos.total")}>
      <div className="totals-row">
        <span>{t("pos.subtotal")}</span>
        <Amount value={totals?.subtotal} lang={lang} />
      </div>
      <div className="totals-row">
        <span>
          {t("pos.discount")}
          {onInvoiceDiscount && (
            <button type="button" className="link-btn invoice-discount-link" onClick={onInvoiceDiscount}>
              {t("pos.invoice_discount")}
            </button>
          )}
        </span>
        <Amount value={totals?.discount} lang={lang} prefix={totals && totals.discount > 0 ? "-" : ""} />
      </div>
      <div className="totals-row">
        <span>{t("pos.vat")}</span>
        <Amount value={totals?.vat} lang={lang} />
      </div>
      {figures.refusal !== null && (
        <p className="totals-refusal" role="alert">
          {errText(figures.refusal)}
        </p>
      )}
      <div className="totals-total" data-testid="cart-total">
        <span>{t("pos.total")}</span>
        <Amount value={totals?.total} lang={lang} />
      </div>
    </section>
  );
}
