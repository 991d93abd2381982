// Numbers, amounts, codes, phone numbers and user names: left to right,
// isolated from the surrounding text, with tabular figures.
import type { ReactNode } from "react";

export function Ltr({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <bdi dir="ltr" className={className ? `ltr ${className}` : "ltr"}>
      {children}
    </bdi>
  );
}

/**
 * An amount with its currency in the interface language: the number (with
 * its sign) isolated left to right, the currency word in the text's own order.
 */
export function Amount({ text, number }: { text: string; number: string }) {
  const at = text.indexOf(number);
  if (at < 0) return <Ltr>{text}</Ltr>;
  return (
    <>
      {text.slice(0, at)}
      <Ltr>{number}</Ltr>
      {text.slice(at + number.length)}
    </>
  );
}
