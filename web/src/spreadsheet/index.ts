// The workbook writer and reader, the imports' parsers and every sheet layout.
export type { ColumnKind, SheetColumn, SheetDescription, ImportColumnMap, ReadRow, ReadSheet, RowError } from "./sheet_types";
export type { ProductImportRow, ParsedImport } from "./product_import";
export type { CustomerImportRow } from "./customer_import";
export { PRODUCT_EXPORT_COLUMNS, TEMPLATE_FILE_NAME, datedFileName, productsExportSheet, productTemplateSheet } from "./product_sheets";
export { partiesExportSheet, type PartyHeaders } from "./party_sheets";
export { PRODUCT_IMPORT_MAP, CUSTOMER_IMPORT_MAP } from "./import_maps";
export { MAX_FILE_BYTES, MAX_DATA_ROWS, XLSX_MEDIA_TYPE } from "./limits";
export { runSpreadsheetTask } from "./spreadsheet_client";
export type { SpreadsheetTask } from "./tasks";
export { importInBatches, allPages, IMPORT_BATCH_ROWS, type ImportTotals, type OperationResult } from "./import_batches";
