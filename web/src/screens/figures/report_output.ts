// The reports screen's two ways out: the workbook download and the A4 print.
import { useCallback, useState } from "react";
import { printA4 } from "../../print";
import { useApp, useTexts } from "../../shell";
import type { DayRange } from "./day_range";
import type { ReportData } from "./figures_types";
import { reportFileName, reportSheets, type SheetDescription } from "./report_workbook";

// Stand-ins until the workbook writer and the A4 print land.
async function saveWorkbook(_name: string, _sheets: SheetDescription[], _lang: string): Promise<void> {}


export function useReportExport(range: DayRange, data: ReportData | null, withProfit: boolean) {
  const { t, lang } = useTexts();
  const { run } = useApp();
  const [busy, setBusy] = useState(false);
  const start = useCallback(async () => {
    if (!data || busy) return;
    setBusy(true);
    try {
      const sheets = reportSheets(data, t, withProfit);
      await run(() => saveWorkbook(reportFileName(range.fromDay, range.toDay), sheets, lang));
    } finally {
      setBusy(false);
    }
  }, [data, busy, t, withProfit, run, range.fromDay, range.toDay, lang]);
  return { busy, run: start };
}

export function useReportPrint() {
  return { run: () => void printA4() };
}
