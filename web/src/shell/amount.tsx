// An amount with its currency, as `formatMoneyWithCurrency` writes it
// ("48.200 ر.ع.", "OMR 48.200"), inside one isolate of the language's own
// direction, so the dots of "ر.ع." stay where Arabic puts them; the number
// (with its sign) isolated left to right inside it.
import { formatMoneyCompactWithCurrency, formatMoneyWithCurrency } from "../core/units";

/** The first number of an amount text: its sign, digits and separators. */
const NUMBER = /-?\d[\d,]*(?:\.\d+)?/;

/** The text around the amount's number, and the number itself. */
export function amountParts(text: string): { before: string; number: string; after: string } {
  const match = NUMBER.exec(text);
  if (!match) return { before: text, number: "", after: "" };
  return { before: text.slice(0, match.index), number: match[0], after: text.slice(match.index + match[0].length) };
}

/** An amount text of the interface language; `sign` goes right before the number ("-" for a discount). */
export function AmountText({ text, lang, sign = "", className }: { text: string; lang: string; sign?: string; className?: string }) {
  const { before, number, after } = amountParts(text);
  return (
    <bdi dir={lang === "en" ? "ltr" : "rtl"} className={className ? `amount ${className}` : "amount"}>
      {before}
      <bdi dir="ltr" className="ltr">
        {sign}
        {number}
      </bdi>
      {after}
    </bdi>
  );
}

/** `formatMoneyWithCurrency` (or its compact form) of a value, with an optional sign before the number. */
export function Money({ value, lang, compact, sign, className }: { value: number; lang: string; compact?: boolean; sign?: string; className?: string }) {
  const text = compact ? formatMoneyCompactWithCurrency(value, lang) : formatMoneyWithCurrency(value, lang);
  return <AmountText text={text} lang={lang} sign={sign} className={className} />;
}

