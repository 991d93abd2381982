// The customers' import and the customers' or suppliers' export, with the
// progress of long work and the rows an import could not take.
import { useState, type ReactNode } from "react";
import type { Api } from "../../api";
import { chooseFile, downloadFile, useApp, useTexts, useToast } from "../../shell";
import {
  XLSX_MEDIA_TYPE,
  datedFileName,
  importInBatches,
  partiesExportSheet,
  runSpreadsheetTask,
  type CustomerImportRow,
  type OperationResult,
  type ParsedImport,
  type RowError,
} from "../../spreadsheet";
import { BusyOverlay } from "../catalogue/busy_overlay";
import { useFileJob } from "../catalogue/file_job";
import { ImportResultDialog } from "../catalogue/import_result_dialog";

type Party = Awaited<ReturnType<Api["listParties"]>>[number];

export function usePartyFiles(kind: "customer" | "supplier", shown: readonly Party[]): { buttons: ReactNode; result: ReactNode } {
  const { api, lang, errText, can, refresh } = useApp();
  const { t } = useTexts();
  const toast = useToast();
  const { busy, working, running, exclusive } = useFileJob();
  const [outcome, setOutcome] = useState<{ summary: string; errors: RowError[] } | null>(null);

  const exportParties = () =>
    exclusive({ text: t("products.exporting") }, async () => {
      // The parties on display (the list holds every match up to its limit).
      const rows = shown;
      const sheet = partiesExportSheet(
        t(kind === "customer" ? "nav.customers" : "nav.suppliers"),
        lang === "ar",
        { name: t("common.name"), phone: t("common.phone"), email: t("common.email"), address: t("common.address") },
        rows.map((r) => ({ name: r.name, phone: r.phone ?? "", email: r.email ?? "", address: r.address ?? "" })),
      );
      const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [sheet] });
      await downloadFile(bytes, datedFileName(kind === "customer" ? "customers" : "suppliers", new Date()), XLSX_MEDIA_TYPE);
    });

  const importCustomers = async () => {
    if (running.current) return;
    const file = await chooseFile([".xlsx"]).catch((error: unknown) => {
      toast(errText(error), "error");
      return null;
    });
    if (!file) return;
    await exclusive({ text: t("products.import_reading") }, async () => {
      const parsed = await runSpreadsheetTask<ParsedImport<CustomerImportRow>>({ kind: "customers", bytes: file.bytes });
      const totals = await importInBatches(
        parsed.rows,
        parsed.errors,
        (batch) => api.importCustomers(batch) as Promise<OperationResult>,
        (done, total) => busy.set({ text: t("products.import_progress", { done, total }), done, total }),
      );
      await refresh().catch(() => undefined);
      const summary = t("products.import_result", { created: totals.created, updated: 0, errors: totals.errors.length });
      toast(summary, "ok");
      if (totals.failure !== undefined) toast(t("products.import_stopped", { reason: errText(totals.failure) }), "error");
      if (totals.errors.length > 0) setOutcome({ summary, errors: totals.errors });
    });
  };

  const buttons = (
    <>
      {kind === "customer" && can("customers.edit") && (
        <button type="button" className="btn-ghost" disabled={working} onClick={() => void importCustomers()}>
          {t("common.import")}
        </button>
      )}
      <button type="button" className="btn-ghost" disabled={working} aria-busy={working} onClick={() => void exportParties()}>
        {t("common.export")}
      </button>
    </>
  );
  const result = (
    <>
      <BusyOverlay store={busy} />
      {outcome && <ImportResultDialog summary={outcome.summary} errors={outcome.errors} onClose={() => setOutcome(null)} />}
    </>
  );
  return { buttons, result };
}
