// The head of a screen: its title at the start, its buttons at the end.
import type { ReactNode } from "react";

export function PageHead({ title, children }: { title: ReactNode; children?: ReactNode }) {
  return (
    <header className="page-head">
      <h1 className="screen-title">{title}</h1>
      {children && <div className="page-actions no-print">{children}</div>}
    </header>
  );
}
