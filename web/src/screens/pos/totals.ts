// The cart's live totals: the core's own rule, or the refusal it gives.
import { useMemo } from "react";
import { computeCartTotals, type CartTotals } from "../../core/units";
import type { Cart, CartLine } from "./cart";

export type CartFigures = { totals: CartTotals<CartLine>; refusal: null } | { totals: null; refusal: unknown };

export function cartFigures(cart: Cart): CartFigures {
  try {
    return { totals: computeCartTotals(cart.lines, cart.invoiceDiscount), refusal: null };
  } catch (err) {
    return { totals: null, refusal: err };
  }
}

export function useCartFigures(cart: Cart): CartFigures {
  return useMemo(() => cartFigures(cart), [cart]);
}

/** Gross minus line discount over every line: what the invoice discount applies to. */
export function discountBase(cart: Cart): number {
  return cartFigures({ ...cart, invoiceDiscount: 0 }).totals?.lines.reduce((sum, l) => sum + l.gross - l.discount, 0) ?? 0;
}
