// What the workbook reader accepts from a file it did not write.

/** The largest file the reader opens. */
export const MAX_FILE_BYTES = 20 * 1024 * 1024;
/** The most a workbook's parts may declare together once unpacked. */
export const MAX_EXPANDED_BYTES = 256 * 1024 * 1024;
/**
 * The most any one part the reader parses (the sheet, its shared texts, its
 * styles) may unpack to. A sheet of 100,000 rows of the 11 columns a products
 * import reads is 35–80 MB of XML (numbers and shared texts at the low end,
 * every text written inline at the high end), so 96 MiB takes the largest
 * real sheet; reading it takes about a second, where 256 MiB took four.
 */
export const MAX_PART_BYTES = 96 * 1024 * 1024;
/** More parts than any spreadsheet needs means a hostile or damaged file. */
export const MAX_ENTRIES = 10_000;
/** The most data rows (below the header row) a sheet may hold. */
export const MAX_DATA_ROWS = 100_000;
/** The format's own limits: rows 1 to 1,048,576, columns A to XFD. */
export const MAX_ROW_NUMBER = 1_048_576;
export const MAX_COLUMN = 16_384;
/**
 * Cells a row may hold beyond the columns an import reads: room for the
 * notes and extra columns a shop's own sheet may carry, far below what
 * would let 100,000 rows fill memory.
 */
export const CELL_MARGIN = 16;
/** The longest text a cell may hold (the format's limit). */
export const MAX_CELL_CHARS = 32_767;

export const XLSX_MEDIA_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
