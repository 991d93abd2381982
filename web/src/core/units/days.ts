// Timestamps and business days. The shop's day runs in a fixed UTC+4, so
// day arithmetic is done on UTC midnights and never drifts.

/** "YYYY-MM-DD" in UTC+4. */
export type BusinessDay = string;
/** "YYYY-MM-DDTHH:MM:SS.sssZ", compared as text. */
export type Timestamp = string;

export const BUSINESS_DAY_OFFSET_MINUTES = 240;
const OFFSET_MS = BUSINESS_DAY_OFFSET_MINUTES * 60_000;
const DAY_MS = 86_400_000;
const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;
const SHOP_TIME_ZONE = "Asia/Muscat";

/** The business day of a stored timestamp as an SQL expression ("YYYY-MM-DD"). */
export function businessDaySql(at: string): string {
  return `date(${at}, '+${BUSINESS_DAY_OFFSET_MINUTES} minutes')`;
}

export function timestamp(date: Date): Timestamp {
  return date.toISOString();
}

function isoDay(ms: number): BusinessDay {
  return new Date(ms).toISOString().slice(0, 10);
}

export function businessDay(date: Date): BusinessDay {
  return isoDay(date.getTime() + OFFSET_MS);
}

/** UTC midnight of a calendar date; setUTCFullYear keeps years below 100 as they are. */
function utcMidnight(year: number, month: number, day: number): number {
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  return date.getTime();
}

function parts(day: string): [number, number, number] | undefined {
  const match = typeof day === "string" ? DAY_TEXT.exec(day) : null;
  if (!match) return undefined;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return isoDay(utcMidnight(y, m, d)) === day ? [y, m, d] : undefined;
}

export function isValidDay(text: unknown): text is BusinessDay {
  return typeof text === "string" && parts(text) !== undefined;
}

function midnightOf(day: BusinessDay): number {
  const p = parts(day);
  if (!p) throw new Error("not a business day: " + String(day));
  return utcMidnight(...p);
}

/** [start, end) of a business day: 2025-03-01 → [2025-02-28T20:00:00.000Z, 2025-03-01T20:00:00.000Z). */
export function dayBounds(day: BusinessDay): [Timestamp, Timestamp] {
  const start = midnightOf(day) - OFFSET_MS;
  return [new Date(start).toISOString(), new Date(start + DAY_MS).toISOString()];
}

/** The half-open interval of every report and list filter: start of fromDay to end of toDay. */
export function rangeBounds(range: { fromDay: BusinessDay; toDay: BusinessDay }): [Timestamp, Timestamp] {
  return [dayBounds(range.fromDay)[0], dayBounds(range.toDay)[1]];
}

export function addDays(day: BusinessDay, n: number): BusinessDay {
  return isoDay(midnightOf(day) + n * DAY_MS);
}

/** Whole days from b to a (a − b). */
export function daysBetween(a: BusinessDay, b: BusinessDay): number {
  return Math.round((midnightOf(a) - midnightOf(b)) / DAY_MS);
}

/** The same day of the month n months later, clamped to the end of the target month. */
export function addMonths(day: BusinessDay, n: number): BusinessDay {
  const p = parts(day);
  if (!p || !Number.isInteger(n)) throw new Error("addMonths: bad arguments " + String(day) + ", " + String(n));
  const [y, m, d] = p;
  const index = y * 12 + (m - 1) + n;
  const year = Math.floor(index / 12);
  const month = index - year * 12 + 1;
  const lastDay = new Date(utcMidnight(year, month + 1, 0)).getUTCDate();
  return isoDay(utcMidnight(year, month, Math.min(d, lastDay)));
}

function toDate(value: string | Date): Date {
  if (value instanceof Date) return value;
  // a bare business day is shown as itself: read it at noon UTC
  return new Date(value.length === 10 ? `${value}T12:00:00.000Z` : value);
}

const dateTimeFormat = new Intl.DateTimeFormat("en-GB-u-ca-gregory-nu-latn", {
  timeZone: SHOP_TIME_ZONE,
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
  calendar: "gregory",
  numberingSystem: "latn",
});

/** "YYYY-MM-DD HH:MM" in the shop's time zone, Latin digits, in every language. Unreadable input is shown as given. */
export function formatDateTime(ts: Timestamp | Date): string {
  const date = toDate(ts);
  if (Number.isNaN(date.getTime())) return String(ts);
  const part = Object.fromEntries(dateTimeFormat.formatToParts(date).map((p) => [p.type, p.value]));
  return `${part.year}-${part.month}-${part.day} ${part.hour}:${part.minute}`;
}

const dateFormats = new Map<string, Intl.DateTimeFormat>();

function dateFormat(lang: string): Intl.DateTimeFormat {
  const locale = lang === "en" ? "en-GB-u-ca-gregory-nu-latn" : "ar-OM-u-ca-gregory-nu-latn";
  let format = dateFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, {
      timeZone: SHOP_TIME_ZONE,
      year: "numeric",
      month: "short",
      day: "numeric",
      calendar: "gregory",
      numberingSystem: "latn",
    });
    dateFormats.set(locale, format);
  }
  return format;
}

/** A localised date (numeric year, short month, numeric day) in the shop's time zone. */
export function formatDate(dayOrTs: BusinessDay | Timestamp | Date, lang: string): string {
  const date = toDate(dayOrTs);
  if (Number.isNaN(date.getTime())) return String(dayOrTs);
  return dateFormat(lang).format(date);
}
