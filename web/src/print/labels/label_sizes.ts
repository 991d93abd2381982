// The label papers: a label printer's roll of one label size (this PC's
// choice, with the printer's resolution) or an A4 sheet of 3 × 8 labels
// printed through the dialog.
import { readDevicePref, storeDevicePref } from "../device_prefs";

export type RollSize = "58x40" | "50x30" | "38x25";
export type LabelPaper = RollSize | "a4";

export const ROLL_SIZES: readonly RollSize[] = ["58x40", "50x30", "38x25"];

/** One label's width and height in mm. */
export const LABEL_MM: Record<LabelPaper, { widthMm: number; heightMm: number }> = {
  "58x40": { widthMm: 58, heightMm: 40 },
  "50x30": { widthMm: 50, heightMm: 30 },
  "38x25": { widthMm: 38, heightMm: 25 },
  // 3 × 8 on A4 (210 × 297 mm): the common 70 × 37 mm sheet.
  a4: { widthMm: 70, heightMm: 37.125 },
};

export const SHEET_COLUMNS = 3;
export const SHEET_ROWS = 8;
export const PER_SHEET = SHEET_COLUMNS * SHEET_ROWS;

/** Label printers print at 203 or 300 dots per inch; an A4 sheet goes to an office printer (600, and 300 divides it). */
export const ROLL_DPIS = [203, 300] as const;
export type RollDpi = (typeof ROLL_DPIS)[number];
export const SHEET_DPI = 600;

const SIZE_KEY = "qantel.labels.size";
const DPI_KEY = "qantel.labels.dpi";

export function rollSize(): RollSize {
  const stored = readDevicePref(SIZE_KEY);
  return (ROLL_SIZES as readonly string[]).includes(stored) ? (stored as RollSize) : "50x30";
}

export function storeRollSize(size: RollSize): void {
  storeDevicePref(SIZE_KEY, size);
}

export function rollDpi(): RollDpi {
  return readDevicePref(DPI_KEY) === "300" ? 300 : 203;
}

export function storeRollDpi(dpi: RollDpi): void {
  storeDevicePref(DPI_KEY, String(dpi));
}
