// The customers' import and the parties' export; filled in by the spreadsheet exchange.
import type { ReactNode } from "react";

export function usePartyFiles(_kind: "customer" | "supplier", _rows: readonly unknown[]): { buttons: ReactNode; result: ReactNode } {
  return { buttons: null, result: null };
}
