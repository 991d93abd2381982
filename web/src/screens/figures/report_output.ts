// The reports screen's two ways out: the workbook download and the A4 print.
import { useCallback, useState } from "react";
import { printA4 } from "../../print";
import { useApp, useSaveFile, useTexts, useToast, type DayRange } from "../../shell";
import { XLSX_MEDIA_TYPE, runSpreadsheetTask } from "../../spreadsheet";
import type { ReportData } from "./figures_types";
import { reportFileName, reportSheets } from "./report_workbook";


export function useReportExport(range: DayRange, data: ReportData | null, withProfit: boolean) {
  const { t, lang, errText } = useTexts();
  const { api } = useApp();
  const toast = useToast();
  const { saveFile } = useSaveFile();
  const [busy, setBusy] = useState(false);
  const start = useCallback(async () => {
    if (!data || busy) return;
    setBusy(true);
    try {
      try {
        const shifts = await api.listShifts(range);
        const sheets = reportSheets(data, shifts, t, withProfit, lang === "ar");
        const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets });
        await saveFile(bytes, reportFileName(range.fromDay, range.toDay), XLSX_MEDIA_TYPE);
      } catch (err) {
        toast(errText(err), "error");
      }
    } finally {
      setBusy(false);
    }
  }, [api, data, busy, t, withProfit, toast, errText, range, lang, saveFile]);
  return { busy, run: start };
}

export function useReportPrint() {
  return { run: () => void printA4() };
}
