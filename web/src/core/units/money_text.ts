// Reading and showing amounts of money. A comma typed in an amount is a
// decimal point, never a thousands separator.
import { AppError } from "../base/errors";
import { baisa, type Money } from "./money";
import { MAX_NUMBER_TEXT } from "./number_text";

export type Lang = "ar" | "en";

const RIAL_TEXT = /^(-?)(\d+)(?:\.(\d{1,3}))?$/;
/** The currency's word in each language; the message catalogue takes it from here. */
export const CURRENCY = { ar: "ر.ع.", en: "OMR" } as const;
const MILLION_AR = " مليون";
const ONE_MILLION_RIALS = 1_000_000_000;

export function fromRialString(text: string): Money {
  const cleaned = String(text).replaceAll(",", ".").trim();
  if (cleaned.length > MAX_NUMBER_TEXT) throw new Error("fromRialString: too long");
  const match = RIAL_TEXT.exec(cleaned);
  const value = match ? Number(match[2]) * 1000 + Number((match[3] ?? "").padEnd(3, "0")) : NaN;
  if (!match || !Number.isSafeInteger(value)) throw new Error("fromRialString: bad format " + text);
  return baisa(match[1] === "-" && value !== 0 ? -value : value);
}

/** An amount typed by a person; anything unreadable is "price_invalid". Signs are the caller's to check. */
export function parseMoney(text: string, allowEmpty = false): Money {
  if (typeof text !== "string") throw new AppError("price_invalid");
  const trimmed = text.trim();
  if (trimmed === "" && allowEmpty) return 0;
  try {
    return fromRialString(trimmed);
  } catch {
    throw new AppError("price_invalid");
  }
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+$)/g, ",");
}

function moneyText(m: Money, grouped: boolean): string {
  baisa(m);
  const magnitude = Math.abs(m);
  const whole = String(Math.floor(magnitude / 1000));
  const fraction = String(magnitude % 1000).padStart(3, "0");
  return `${m < 0 ? "-" : ""}${grouped ? groupThousands(whole) : whole}.${fraction}`;
}

/** 1234567 → "1,234.567"; −50 → "-0.050". */
export function formatMoney(m: Money): string {
  return moneyText(m, true);
}

/** formatMoney without thousands separators, for editable fields. */
export function formatMoneyPlain(m: Money): string {
  return moneyText(m, false);
}

function withCurrency(text: string, lang: Lang | string): string {
  return lang === "en" ? `${CURRENCY.en} ${text}` : `${text} ${CURRENCY.ar}`;
}

export function formatMoneyWithCurrency(m: Money, lang: Lang | string): string {
  return withCurrency(formatMoney(m), lang);
}

/** With the currency and no thousands separators, for plain-text messages. */
export function formatRial(m: Money, lang: Lang | string): string {
  return withCurrency(formatMoneyPlain(m), lang);
}

/** In full below one million rials; from there millions with at most two decimals: 1234000000 → "1.23M". */
export function formatMoneyCompact(m: Money, lang: Lang | string = "en"): string {
  baisa(m);
  const magnitude = Math.abs(m);
  if (magnitude < ONE_MILLION_RIALS) return formatMoney(m);
  const hundredths = Math.floor((magnitude + 5_000_000) / 10_000_000); // hundredths of a million, halves up
  const whole = groupThousands(String(Math.floor(hundredths / 100)));
  const decimals = String(hundredths % 100).padStart(2, "0").replace(/0+$/, "");
  const number = decimals ? `${whole}.${decimals}` : whole;
  return `${m < 0 ? "-" : ""}${number}${lang === "en" ? "M" : MILLION_AR}`;
}

export function formatMoneyCompactWithCurrency(m: Money, lang: Lang | string): string {
  return withCurrency(formatMoneyCompact(m, lang), lang);
}

/** 500 → "5%", 250 → "2.50%", 5 → "0.05%". */
export function formatPercent(bp: number): string {
  baisa(bp);
  const magnitude = Math.abs(bp);
  const whole = Math.floor(magnitude / 100);
  const hundredths = magnitude % 100;
  const sign = bp < 0 ? "-" : "";
  return hundredths === 0 ? `${sign}${whole}%` : `${sign}${whole}.${String(hundredths).padStart(2, "0")}%`;
}
