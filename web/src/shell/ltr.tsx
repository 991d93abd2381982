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

