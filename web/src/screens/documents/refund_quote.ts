// The refund a return would give, asked of the core as the quantities are
// typed: the same rule that records the return prices the preview.
import { useEffect, useState } from "react";
import type { Api } from "../../api";

export type RefundQuote = { total: number; error: null } | { total: null; error: unknown } | null;

const SETTLE_MS = 150;

/** null while nothing is entered; the core's refusal when the entries cannot be returned. */
export function useRefundQuote(api: Api, saleId: number, lines: () => { productId: number; qty: number }[], key: string): RefundQuote {
  const [quote, setQuote] = useState<RefundQuote>(null);
  useEffect(() => {
    let live = true;
    let wanted: { productId: number; qty: number }[];
    try {
      wanted = lines();
    } catch (error) {
      setQuote({ total: null, error });
      return;
    }
    if (wanted.length === 0) {
      setQuote(null);
      return;
    }
    const timer = setTimeout(() => {
      api.quoteReturn({ originalId: saleId, lines: wanted }).then(
        (q) => live && setQuote({ total: q.total, error: null }),
        (error: unknown) => live && setQuote({ total: null, error }),
      );
    }, SETTLE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
    // `key` stands for the entries `lines` reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [api, saleId, key]);
  return quote;
}
