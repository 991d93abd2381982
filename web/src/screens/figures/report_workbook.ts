// The report workbook: one sheet per figure table, headers in the interface language.
import type { ReportData, ShiftRow } from "./figures_types";
import { shiftDifference } from "./shifts_tab";

import { formatDateTime } from "../../core/units";
import type { SheetColumn, SheetDescription } from "../../spreadsheet";

export function reportFileName(fromDay: string, toDay: string): string {
  return `qantel-report-${fromDay}_${toDay}.xlsx`;
}

/** All sheets right to left when the interface is Arabic; `shifts` are the range's, as the shifts tab lists them. */
export function reportSheets(
  data: ReportData,
  shifts: readonly ShiftRow[],
  t: (key: string) => string,
  withProfit: boolean,
  rtl: boolean,
): SheetDescription[] {
  const s = data.summary;
  const details = (width: number): SheetColumn[] => [
    { header: t("common.details"), key: "k", width },
    { header: t("common.amount"), key: "v", kind: "money" },
  ];
  const sheets: SheetDescription[] = [
    {
      name: t("reports.summary"),
      columns: details(32),
      rows: [
        { k: t("reports.gross_sales"), v: s.grossSales },
        { k: t("reports.refunds"), v: s.refunds },
        { k: t("reports.net_sales"), v: s.netSales },
        { k: t("reports.vat"), v: s.vat },
        { k: t("reports.discounts"), v: s.discounts },
        ...Object.entries(s.byMethod).map(([method, amount]) => ({ k: t(`pos.methods.${method}`), v: amount })),
        { k: t("reports.expenses"), v: s.expenses },
        { k: t("reports.drawer_in"), v: s.drawerIn },
        { k: t("reports.drawer_out"), v: s.drawerOut },
        { k: t("reports.cash_net"), v: s.cashNet },
      ],
    },
  ];
  if (withProfit && data.prof) {
    const p = data.prof;
    sheets.push({
      name: t("reports.profit"),
      columns: details(28),
      rows: [
        { k: t("reports.revenue"), v: p.revenue },
        { k: t("reports.cogs"), v: p.cogs },
        { k: t("reports.gross_profit"), v: p.grossProfit },
        { k: t("reports.expenses"), v: p.expenses },
        { k: t("reports.net_profit"), v: p.netProfit },
      ],
    });
  }
  sheets.push(
    {
      name: t("reports.daily"),
      columns: [
        { header: t("reports.day"), key: "day" },
        { header: t("reports.invoices_count"), key: "invoices" },
        { header: t("reports.net_sales"), key: "netSales", kind: "money" },
        { header: t("reports.vat"), key: "vat", kind: "money" },
      ],
      rows: data.daily.map((r) => ({ ...r })),
    },
    {
      name: t("reports.top"),
      columns: [
        { header: t("common.name"), key: "name", width: 30 },
        { header: t("common.qty"), key: "qty", kind: "qty" },
        { header: t("reports.revenue"), key: "revenue", kind: "money" },
        ...(withProfit ? [{ header: t("reports.gross_profit"), key: "profit", kind: "money" as const }] : []),
      ],
      rows: data.top.map((r) => ({ ...r })),
    },
    {
      name: t("reports.stock"),
      columns: [
        { header: t("products.sku"), key: "sku" },
        { header: t("common.name"), key: "name", width: 30 },
        { header: t("products.stock"), key: "stock_qty", kind: "qty" },
        { header: t("products.price_cost"), key: "price_cost", kind: "money" },
        { header: t("reports.stock_value"), key: "value", kind: "money" },
      ],
      rows: data.stock.map((r) => ({ ...r })),
    },
    {
      name: t("reports.vat"),
      columns: [
        { header: t("reports.rate"), key: "vat_rate", kind: "bp" },
        { header: t("reports.taxable"), key: "taxable", kind: "money" },
        { header: t("reports.vat"), key: "vat", kind: "money" },
      ],
      rows: data.vat.map((r) => ({ ...r })),
    },
    {
      name: t("reports.shifts"),
      columns: [
        { header: "#", key: "id", width: 8 },
        { header: t("shift.opened_at"), key: "opened", width: 28 },
        { header: t("shift.closed_at"), key: "closed", width: 28 },
        { header: t("shift.expected"), key: "expected", kind: "money" },
        { header: t("shift.counted"), key: "counted", kind: "money" },
        { header: t("shift.difference"), key: "difference", kind: "money" },
      ],
      rows: shifts.map((r) => ({
        id: r.id,
        opened: `${formatDateTime(r.opened_at)} · ${r.opened_by_name}`,
        closed: r.closed_at ? `${formatDateTime(r.closed_at)} · ${r.closed_by_name ?? ""}` : t("shift.open_now"),
        expected: r.expected_cash,
        counted: r.counted_cash,
        difference: shiftDifference(r) ?? null,
      })),
    },
  );
  return sheets.map((sheet) => ({ ...sheet, rtl }));
}
