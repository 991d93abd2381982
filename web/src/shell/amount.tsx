// An amount with its currency: the digits left to right and isolated, the
// currency word in the surrounding text's direction, so "2.113 ر.ع." reads
// number then currency in Arabic and "OMR 2.113" in English.
import { formatMoney, formatMoneyCompact, formatMoneyCompactWithCurrency, formatMoneyWithCurrency } from "../core/units";
import { Ltr } from "./ltr";

export function Amount({ text, number, className }: { text: string; number: string; className?: string }) {
  const at = text.indexOf(number);
  if (at < 0) return <Ltr className={className}>{text}</Ltr>;
  return (
    <span className={className}>
      {text.slice(0, at)}
      <Ltr>{number}</Ltr>
      {text.slice(at + number.length)}
    </span>
  );
}

/** `formatMoneyWithCurrency` (or its compact form) of a value, with an optional sign before the number. */
export function Money({ value, lang, compact, sign = "" }: { value: number; lang: string; compact?: boolean; sign?: string }) {
  const number = sign + (compact ? formatMoneyCompact(value, lang) : formatMoney(value));
  const text = compact ? formatMoneyCompactWithCurrency(value, lang) : formatMoneyWithCurrency(value, lang);
  return <Amount text={text.replace(number.slice(sign.length), number)} number={number} />;
}
