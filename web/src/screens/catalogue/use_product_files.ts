// The products screen's spreadsheet flows: export every listed product,
// the blank template, and the import (the shell's import flow).
import { useApp, useSaveFile, useSheetFiles, useTexts } from "../../shell";
import {
  PRODUCT_EXPORT_COLUMNS,
  TEMPLATE_FILE_NAME,
  XLSX_MEDIA_TYPE,
  datedFileName,
  productTemplateSheet,
  productsExportSheet,
  runSpreadsheetTask,
  allPages,
  type OperationResult,
  type ProductImportRow,
} from "../../spreadsheet";
import { categoryName, type Category, type Product } from "./product_types";

/** Only the exported fields travel to the worker (never the photos); the category by its name. */
function exportRow(p: Product, categories: ReadonlyMap<number, Category>, lang: string): Record<string, unknown> {
  const row: Record<string, unknown> = {};
  for (const { key } of PRODUCT_EXPORT_COLUMNS) row[key] = p[key as keyof Product];
  const category = p.category_id === null ? undefined : categories.get(p.category_id);
  row.category = category ? categoryName(category, lang) : "";
  return row;
}

export function useProductFiles(filter: Record<string, unknown>, categories: ReadonlyMap<number, Category>, afterImport: () => void) {
  const { api, lang } = useApp();
  const { t } = useTexts();
  const files = useSheetFiles();
  const { saveFile } = useSaveFile();

  const exportProducts = () =>
    files.exclusive({ text: t("products.exporting") }, async () => {
      const rows = await allPages<Product>((offset, limit) => api.listProducts({ ...filter, offset, limit }));
      const sheet = productsExportSheet(t("nav.products"), lang === "ar", rows.map((p) => exportRow(p, categories, lang)));
      const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [sheet] });
      await saveFile(bytes, datedFileName("products", new Date()), XLSX_MEDIA_TYPE);
    });

  const downloadTemplate = () =>
    files.exclusive({ text: t("products.exporting") }, async () => {
      const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [productTemplateSheet()] });
      await saveFile(bytes, TEMPLATE_FILE_NAME, XLSX_MEDIA_TYPE);
    });

  /** Rows that bring no barcode may get the shop's own: asked once per import. */
  const barcodeQuestion = (rows: ProductImportRow[]) => {
    const without = rows.filter((r) => !r.data.barcode).length;
    if (without === 0) return null;
    return {
      message: t("labels.import_ask", { n: without }),
      yes: t("labels.import_make"),
      no: t("labels.import_without"),
      apply: (all: ProductImportRow[]) => all.map((r) => (r.data.barcode ? r : { ...r, makeBarcode: true })),
    };
  };

  const importProducts = () =>
    files.importSheet<ProductImportRow>("products", (batch) => api.importProducts(batch) as Promise<OperationResult>, afterImport, barcodeQuestion);

  return { working: files.working, result: files.result, exportProducts, downloadTemplate, importProducts };
}
