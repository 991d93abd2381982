// The customers' import (the shell's import flow) and the customers' or
// suppliers' export, with the progress of long work.
import type { ReactNode } from "react";
import type { Api } from "../../api";
import { useApp, useSaveFile, useSheetFiles, useTexts } from "../../shell";
import {
  XLSX_MEDIA_TYPE,
  datedFileName,
  partiesExportSheet,
  runSpreadsheetTask,
  type CustomerImportRow,
  type OperationResult,
} from "../../spreadsheet";

type Party = Awaited<ReturnType<Api["listParties"]>>[number];

export function usePartyFiles(kind: "customer" | "supplier", shown: readonly Party[]): { buttons: ReactNode; result: ReactNode } {
  const { api, lang, can, refresh } = useApp();
  const { t } = useTexts();
  const files = useSheetFiles();
  const { saveFile } = useSaveFile();

  const exportParties = () =>
    files.exclusive({ text: t("products.exporting") }, async () => {
      // The parties on display (the list holds every match up to its limit).
      const sheet = partiesExportSheet(
        t(kind === "customer" ? "nav.customers" : "nav.suppliers"),
        lang === "ar",
        { name: t("common.name"), phone: t("common.phone"), email: t("common.email"), address: t("common.address") },
        shown.map((r) => ({ name: r.name, phone: r.phone ?? "", email: r.email ?? "", address: r.address ?? "" })),
      );
      const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [sheet] });
      await saveFile(bytes, datedFileName(kind === "customer" ? "customers" : "suppliers", new Date()), XLSX_MEDIA_TYPE);
    });

  const importCustomers = () =>
    files.importSheet<CustomerImportRow>("customers", (batch) => api.importCustomers(batch) as Promise<OperationResult>, refresh);

  const buttons = (
    <>
      {kind === "customer" && can("customers.edit") && (
        <button type="button" className="btn-ghost" disabled={files.working} onClick={() => void importCustomers()}>
          {t("common.import")}
        </button>
      )}
      <button type="button" className="btn-ghost" disabled={files.working} aria-busy={files.working} onClick={() => void exportParties()}>
        {t("common.export")}
      </button>
    </>
  );
  return { buttons, result: files.result };
}
