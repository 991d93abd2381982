// The shift's figures as two tables: the cash that should be in the drawer,
// and the sales. Side by side in the close dialog, stacked in the Z report.
// A shift closed before a figure was stored shows what it stored.
import type { ReactNode } from "react";
import type { DrawerMoveLine, ShiftFigures } from "../../api";
import { useTexts } from "../language";
import { Money } from "../amount";
import { Ltr } from "../ltr";
import "./shift.css";

/** The figures as stored: the newer ones may be missing from a shift closed earlier. */
export type SummaryFigures = Pick<
  ShiftFigures,
  "openingFloat" | "cashSales" | "cashRefunds" | "cashPaidOut" | "expectedCash" | "invoices" | "salesTotal" | "cardSales" | "mobileSales" | "returns" | "returnsTotal"
> &
  Partial<ShiftFigures>;

function Row({ label, value, bold, sub }: { label: ReactNode; value: ReactNode; bold?: boolean; sub?: boolean }) {
  return (
    <tr className={bold ? "sum-total" : sub ? "sum-sub" : undefined}>
      <th scope="row">{label}</th>
      <td className="num">{value}</td>
    </tr>
  );
}

/** Each pay-in or pay-out under its total, with its reason. */
function moveRows(moves: readonly DrawerMoveLine[], direction: DrawerMoveLine["direction"], money: (m: number) => ReactNode) {
  return moves
    .map((m, i) => ({ m, i }))
    .filter(({ m }) => m.direction === direction)
    .map(({ m, i }) => <Row key={`${direction}-${i}`} sub label={<bdi>{m.reason}</bdi>} value={money(direction === "in" ? m.amount : -m.amount)} />);
}

export function SummaryTables({ figures, compact }: { figures: SummaryFigures; compact?: boolean }) {
  const { t, lang } = useTexts();
  const money = (m: number) => <Money value={Math.abs(m)} lang={lang} sign={m < 0 ? "-" : ""} />;
  const countAndAmount = (n: number, amount: number) => (
    <>
      <Ltr>{n}</Ltr> ({money(amount)})
    </>
  );
  const has = (value: number | undefined): value is number => typeof value === "number";
  const moves = figures.moves ?? [];
  return (
    <div className={compact ? "summary-tables compact" : "summary-tables"}>
      <table className="summary-table" aria-label={t("shift.expected")}>
        <tbody>
          <Row label={t("shift.opening_float")} value={money(figures.openingFloat)} />
          <Row label={t("shift.cash_sales")} value={money(figures.cashSales)} />
          <Row label={t("shift.cash_refunds")} value={money(-figures.cashRefunds)} />
          {has(figures.cashCollections) && <Row label={t("shift.cash_collections")} value={money(figures.cashCollections)} />}
          <Row label={t("shift.cash_paid_out")} value={money(-figures.cashPaidOut)} />
          {has(figures.drawerIn) && <Row label={t("shift.paid_in")} value={money(figures.drawerIn)} />}
          {moveRows(moves, "in", money)}
          {has(figures.drawerOut) && <Row label={t("shift.paid_out")} value={money(-figures.drawerOut)} />}
          {moveRows(moves, "out", money)}
          <Row label={t("shift.expected")} value={money(figures.expectedCash)} bold />
        </tbody>
      </table>
      <table className="summary-table" aria-label={t("shift.invoices")}>
        <tbody>
          <Row label={t("shift.invoices")} value={<Ltr>{figures.invoices}</Ltr>} />
          <Row label={t("shift.sales_total")} value={money(figures.salesTotal)} />
          <Row label={t("shift.card_sales")} value={money(figures.cardSales)} />
          <Row label={t("shift.mobile_sales")} value={money(figures.mobileSales)} />
          {has(figures.vat) && <Row label={t("shift.vat_total")} value={money(figures.vat)} />}
          {has(figures.discounts) && <Row label={t("shift.discounts")} value={money(figures.discounts)} />}
          <Row label={t("shift.returns")} value={countAndAmount(figures.returns, figures.returnsTotal)} />
          {has(figures.voids) && <Row label={t("shift.voids")} value={countAndAmount(figures.voids, figures.voidsTotal ?? 0)} />}
          {has(figures.drawerOpens) && <Row label={t("shift.drawer_opens")} value={<Ltr>{figures.drawerOpens}</Ltr>} />}
        </tbody>
      </table>
    </div>
  );
}

/** counted − expected as the word balanced, over or short, then the amount with its currency. */
export function differenceTone(diff: number): { key: string; tone: "ok" | "over" | "short" } {
  return diff === 0 ? { key: "shift.balanced", tone: "ok" } : diff > 0 ? { key: "shift.over", tone: "over" } : { key: "shift.short", tone: "short" };
}

export function DifferenceText({ diff }: { diff: number }) {
  const { t, lang } = useTexts();
  return (
    <>
      {t(differenceTone(diff).key)} {diff !== 0 && <Money value={Math.abs(diff)} lang={lang} />}
    </>
  );
}
