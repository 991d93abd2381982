// Days as a person types and reads them in a date field: dd/mm/yyyy with
// Latin digits in both languages, whatever the system's locale.
import { isValidDay, type BusinessDay } from "./days";

const ARABIC_INDIC_ZERO = 0x0660;
const EXTENDED_ARABIC_INDIC_ZERO = 0x06f0;

/** Arabic-Indic (٠–٩) and extended Arabic-Indic (۰–۹) digits as Latin ones. */
export function latinDigits(text: string): string {
  return text.replace(/[\u0660-\u0669\u06F0-\u06F9]/g, (c) => {
    const code = c.charCodeAt(0);
    return String(code - (code >= EXTENDED_ARABIC_INDIC_ZERO ? EXTENDED_ARABIC_INDIC_ZERO : ARABIC_INDIC_ZERO));
  });
}

/** 2025-03-09 → "09/03/2025"; anything that is not a day → "". */
export function formatDayField(day: BusinessDay | ""): string {
  if (!isValidDay(day)) return "";
  return `${day.slice(8, 10)}/${day.slice(5, 7)}/${day.slice(0, 4)}`;
}

// Day, month, year, separated by "/", "-", "." or spaces (Arabic "٫" and "،" too).
const DAY_FIRST = /^(\d{1,2})\s*[/.\-\s\u066B\u060C]\s*(\d{1,2})\s*[/.\-\s\u066B\u060C]\s*(\d{4})$/;
const ISO = /^(\d{4})-(\d{1,2})-(\d{1,2})$/;

/**
 * The day a person typed: day first ("9/3/2025", "09-03-2025", "٩/٣/٢٠٢٥"),
 * or a pasted ISO day ("2025-03-09"). Null when it is no real calendar day.
 */
export function parseDayField(text: string): BusinessDay | null {
  const cleaned = latinDigits(text).trim();
  let y: string, m: string, d: string;
  const dayFirst = DAY_FIRST.exec(cleaned);
  const iso = dayFirst ? null : ISO.exec(cleaned);
  if (dayFirst) [, d, m, y] = dayFirst;
  else if (iso) [, y, m, d] = iso;
  else return null;
  const day = `${y}-${m.padStart(2, "0")}-${d.padStart(2, "0")}`;
  return isValidDay(day) ? day : null;
}
