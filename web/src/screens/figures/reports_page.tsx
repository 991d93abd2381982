// The reports screen: a period, seven tabs of figures, export and A4 print.
import { useState } from "react";
import { formatDate } from "../../core/units";
import { Icon, PageHead, Tabs, useApp, useData, useNames, useTexts, type ScreenProps, DayRangePicker, useDayRange } from "../../shell";
import { ZReportDialog } from "../../shell/shift/z_report_dialog";
import { readReportsHint } from "./reports_hint";
import { DailyTab, ProfitTab, StockTab, SummaryTab, TopTab, VatTab } from "./report_tabs";
import { ShiftsTab } from "./shifts_tab";
import { useReportExport, useReportPrint } from "./report_output";
import type { ReportData, ShiftRow } from "./figures_types";
import "./figures.css";

const TABS = ["summary", "daily", "profit", "top", "stock", "vat", "shifts"] as const;
type Tab = (typeof TABS)[number];

export function ReportsPage({ open }: ScreenProps) {
  const { t, lang } = useTexts();
  const { api, can, version, settings } = useApp();
  const withProfit = can("reports.profit");
  const tabs = TABS.filter((tab) => tab !== "profit" || withProfit);
  // Opened from a dashboard card: its tab over its period.
  const [start] = useState(() => readReportsHint(open, tabs, "summary"));
  const picker = useDayRange(start.preset);
  const { range } = picker;
  const [tab, setTab] = useState<Tab>(start.tab);
  const [zShift, setZShift] = useState<ShiftRow | null>(null);

  const report = useData<ReportData | null>(() => api.reports(range), [api, range.fromDay, range.toDay, version], null);
  const shifts = useData<ShiftRow[] | null>(
    () => (tab === "shifts" ? api.listShifts() : Promise.resolve(null)),
    [api, tab, version],
    null,
  );
  const exporting = useReportExport(range, report.data, withProfit);
  const printing = useReportPrint();

  const shopName = useNames().of({ name: String(settings.shop_name ?? ""), name_ar: String(settings.shop_name_ar ?? "") });
  const busy = report.loading || !report.data;

  return (
    <div className="figures print-full">
      <PageHead title={t("nav.reports")}>
          <button type="button" className="btn-ghost" disabled={busy || exporting.busy} aria-busy={exporting.busy} onClick={exporting.run}>
            {t("common.export")}
          </button>
          <button type="button" className="btn-ghost" onClick={printing.run}>
            <Icon name="printer" size={20} />
            {t("common.print")} / PDF
          </button>
      </PageHead>

      <DayRangePicker {...picker} />
      <p className="print-only print-heading">
        {shopName} · {formatDate(range.fromDay, lang)} — {formatDate(range.toDay, lang)}
      </p>

      <h2 className="print-only">{t(`reports.${tab}`)}</h2>
      <Tabs tabs={tabs.map((key) => ({ key, label: t(`reports.${key}`) }))} current={tab} onChange={setTab} label={t("nav.reports")} busy={busy}>
        {tab === "shifts" ? (
          shifts.data ? <ShiftsTab rows={shifts.data} onOpen={setZShift} /> : <p className="muted">{t("common.loading")}</p>
        ) : !report.data ? (
          <p className="muted">{t("common.loading")}</p>
        ) : (
          <div className={report.loading ? "stale" : undefined}>
            {tab === "summary" && <SummaryTab data={report.data} />}
            {tab === "daily" && <DailyTab rows={report.data.daily} />}
            {tab === "profit" && report.data.prof && <ProfitTab p={report.data.prof} />}
            {tab === "top" && <TopTab rows={report.data.top} withProfit={withProfit && report.data.prof !== null} />}
            {tab === "stock" && <StockTab rows={report.data.stock} />}
            {tab === "vat" && <VatTab rows={report.data.vat} />}
          </div>
        )}
      </Tabs>
      {zShift && <ZReportDialog shift={zShift} onClose={() => setZShift(null)} />}
    </div>
  );
}
