// The products screen's spreadsheet flows: export every listed product,
// the blank template, and the import with progress and its row errors.
import { useState } from "react";
import { chooseFile, downloadFile, useApp, useTexts, useToast } from "../../shell";
import {
  PRODUCT_EXPORT_COLUMNS,
  TEMPLATE_FILE_NAME,
  XLSX_MEDIA_TYPE,
  datedFileName,
  productTemplateSheet,
  productsExportSheet,
  runSpreadsheetTask,
  type ParsedImport,
  type ProductImportRow,
  type RowError,
  allPages,
  importInBatches,
  type OperationResult,
} from "../../spreadsheet";

import { useFileJob } from "./file_job";
import type { Product } from "./product_types";

export interface ImportOutcome {
  summary: string;
  errors: RowError[];
}

/** Only the exported fields travel to the worker (never the photos). */
function exportRow(p: Product): Record<string, unknown> {
  const row: Record<string, unknown> = {};
  for (const { key } of PRODUCT_EXPORT_COLUMNS) row[key] = p[key as keyof Product];
  return row;
}

export function useProductFiles(filter: Record<string, unknown>, afterImport: () => void) {
  const { api, lang, errText } = useApp();
  const { t } = useTexts();
  const toast = useToast();
  const { busy, working, running, exclusive } = useFileJob();
  const [outcome, setOutcome] = useState<ImportOutcome | null>(null);

  const exportProducts = () =>
    exclusive({ text: t("products.exporting") }, async () => {
      const rows = await allPages<Product>((offset, limit) => api.listProducts({ ...filter, offset, limit }));
      const sheet = productsExportSheet(t("nav.products"), lang === "ar", rows.map(exportRow));
      const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [sheet] });
      await downloadFile(bytes, datedFileName("products", new Date()), XLSX_MEDIA_TYPE);
    });

  const downloadTemplate = () =>
    exclusive({ text: t("products.exporting") }, async () => {
      const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [productTemplateSheet()] });
      await downloadFile(bytes, TEMPLATE_FILE_NAME, XLSX_MEDIA_TYPE);
    });

  const importProducts = async () => {
    if (running.current) return;
    const file = await chooseFile([".xlsx"]).catch((error: unknown) => {
      toast(errText(error), "error");
      return null;
    });
    if (!file) return;
    await exclusive({ text: t("products.import_reading") }, async () => {
      const parsed = await runSpreadsheetTask<ParsedImport<ProductImportRow>>({ kind: "products", bytes: file.bytes });
      const totals = await importInBatches(
        parsed.rows,
        parsed.errors,
        (batch) => api.importProducts(batch) as Promise<OperationResult>,
        (done, total) => busy.set({ text: t("products.import_progress", { done, total }), done, total }),
      );
      afterImport();
      const summary = t("products.import_result", { created: totals.created, updated: totals.updated, errors: totals.errors.length });
      toast(summary, totals.errors.length > 0 ? "info" : "ok");
      if (totals.failure !== undefined) toast(t("products.import_stopped", { reason: errText(totals.failure) }), "error");
      if (totals.errors.length > 0) {
        console.info("import row errors", totals.errors);
        setOutcome({ summary, errors: totals.errors });
      }
    });
  };

  return { busy, working, outcome, closeOutcome: () => setOutcome(null), exportProducts, downloadTemplate, importProducts };
}
