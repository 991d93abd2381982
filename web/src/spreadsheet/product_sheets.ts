// The products export and the blank template: the same twelve headers, which
// the product import map reads back. The category travels by its name.
import { businessDay } from "../core/units";
import type { SheetColumn, SheetDescription } from "./sheet_types";

export const PRODUCT_EXPORT_COLUMNS: SheetColumn[] = [
  { header: "sku", key: "sku" },
  { header: "barcode", key: "barcode" },
  { header: "name", key: "name", width: 28 },
  { header: "name_ar", key: "name_ar", width: 28 },
  { header: "unit", key: "unit" },
  { header: "price_sell", key: "price_sell", kind: "money" },
  { header: "price_cost", key: "price_cost", kind: "money" },
  { header: "vat", key: "vat_rate", kind: "bp" },
  { header: "stock", key: "stock_qty", kind: "qty" },
  { header: "low_stock", key: "low_stock_threshold", kind: "qty" },
  { header: "category", key: "category", width: 20 },
  { header: "scale_code", key: "scale_code" },
];

export const TEMPLATE_FILE_NAME = "qantel-products-template.xlsx";

/** "products-2025-03-01.xlsx", by the shop's business day (UTC+4), as every date the shop reads. */
export function datedFileName(prefix: string, now: Date): string {
  return `${prefix}-${businessDay(now)}.xlsx`;
}

export function productsExportSheet(name: string, rtl: boolean, rows: readonly object[]): SheetDescription {
  return { name, rtl, columns: PRODUCT_EXPORT_COLUMNS, rows };
}

export function productTemplateSheet(): SheetDescription {
  return {
    name: "products",
    rtl: true,
    columns: PRODUCT_EXPORT_COLUMNS.map(({ header, width }) => ({ header, key: header, width, kind: "plain" })),
    rows: [
      {
        sku: "",
        barcode: "6291234567890",
        name: "Milk 1L",
        name_ar: "حليب ١ لتر",
        unit: "pcs",
        price_sell: "0.450",
        price_cost: "0.380",
        vat: "5",
        stock: "24",
        low_stock: "6",
        category: "Dairy",
        scale_code: "",
      },
    ],
  };
}
