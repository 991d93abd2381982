// The shift's figures as two tables: the cash that should be in the drawer,
// and the counts. Side by side in the close dialog, stacked in the Z report.
import type { ReactNode } from "react";
import { formatMoney } from "../../core/units";
import type { ShiftFigures } from "../../api";
import { useTexts } from "../../shell/language";
import { Money } from "../../shell/amount";
import { Ltr } from "../../shell/ltr";

export type SummaryFigures = Pick<
  ShiftFigures,
  "openingFloat" | "cashSales" | "cashRefunds" | "cashPaidOut" | "expectedCash" | "invoices" | "salesTotal" | "cardSales" | "mobileSales" | "returns" | "returnsTotal"
>;

function Row({ label, value, bold }: { label: string; value: ReactNode; bold?: boolean }) {
  return (
    <tr className={bold ? "sum-total" : undefined}>
      <th scope="row">{label}</th>
      <td className="num">{value}</td>
    </tr>
  );
}

export function SummaryTables({ figures, compact }: { figures: SummaryFigures; compact?: boolean }) {
  const { t, lang } = useTexts();
  const money = (m: number) => <Money value={Math.abs(m)} lang={lang} sign={m < 0 ? "-" : ""} />;
  return (
    <div className={compact ? "summary-tables compact" : "summary-tables"}>
      <table className="summary-table" aria-label={t("shift.expected")}>
        <tbody>
          <Row label={t("shift.opening_float")} value={money(figures.openingFloat)} />
          <Row label={t("shift.cash_sales")} value={money(figures.cashSales)} />
          <Row label={t("shift.cash_refunds")} value={money(-figures.cashRefunds)} />
          <Row label={t("shift.cash_paid_out")} value={money(-figures.cashPaidOut)} />
          <Row label={t("shift.expected")} value={money(figures.expectedCash)} bold />
        </tbody>
      </table>
      <table className="summary-table" aria-label={t("shift.invoices")}>
        <tbody>
          <Row label={t("shift.invoices")} value={<Ltr>{figures.invoices}</Ltr>} />
          <Row label={t("shift.sales_total")} value={<Ltr>{formatMoney(figures.salesTotal)}</Ltr>} />
          <Row label={t("shift.card_sales")} value={<Ltr>{formatMoney(figures.cardSales)}</Ltr>} />
          <Row label={t("shift.mobile_sales")} value={<Ltr>{formatMoney(figures.mobileSales)}</Ltr>} />
          <Row
            label={t("shift.returns")}
            value={
              <Ltr>
                {figures.returns}
                {" · "}
                {formatMoney(figures.returnsTotal)}
              </Ltr>
            }
          />
        </tbody>
      </table>
    </div>
  );
}
