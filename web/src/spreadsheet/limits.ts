// What the workbook reader accepts from a file it did not write.

/** The largest file the reader opens. */
export const MAX_FILE_BYTES = 20 * 1024 * 1024;
/** The most a workbook may expand to once unpacked (all its parts together). */
export const MAX_EXPANDED_BYTES = 256 * 1024 * 1024;
/** More parts than any spreadsheet needs means a hostile or damaged file. */
export const MAX_ENTRIES = 10_000;
/** The most data rows (below the header row) a sheet may hold. */
export const MAX_DATA_ROWS = 100_000;

export const XLSX_MEDIA_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
