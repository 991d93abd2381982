// The cart outlives the sales screen: switching screens keeps it while the
// same user stays signed in. Before sign-out a non-empty cart is held under
// the time of day instead of being dropped; if that fails it stays here for
// the same user's next sign-in on this page.
import { useCallback, useSyncExternalStore } from "react";
import { beforeSignOut } from "../../shell/sign_out_hooks";
import { EMPTY_CART, type Cart } from "./cart";
import { timeOfDay } from "./time_label";

const carts = new Map<number, Cart>();
const listeners = new Set<() => void>();

function notify() {
  listeners.forEach((listener) => listener());
}

export function cartOf(userId: number): Cart {
  return carts.get(userId) ?? EMPTY_CART;
}

export function setCartOf(userId: number, cart: Cart | ((current: Cart) => Cart)): void {
  const next = typeof cart === "function" ? cart(cartOf(userId)) : cart;
  if (next === EMPTY_CART || (next.lines.length === 0 && next.customer === null && next.invoiceDiscount === 0)) carts.delete(userId);
  else carts.set(userId, next);
  notify();
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Calls `listener` after every change of any cart; gives the function that stops it. */
export function onCartChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useCart(userId: number): [Cart, (cart: Cart | ((current: Cart) => Cart)) => void] {
  const cart = useSyncExternalStore(subscribe, () => cartOf(userId));
  const set = useCallback((next: Cart | ((current: Cart) => Cart)) => setCartOf(userId, next), [userId]);
  return [cart, set];
}

/** The label of a cart parked without asking: the cart word and the local time of day. */
export function autoHoldLabel(cartWord: string, now: Date): string {
  return `${cartWord} ${timeOfDay(now)}`;
}

let cartWord = "";
/** The screen keeps the label word in the interface language current. */
export function setCartWord(word: string): void {
  cartWord = word;
}

beforeSignOut(async ({ api, user }) => {
  const cart = carts.get(user.id);
  if (!cart || cart.lines.length === 0) return;
  await api.holdCart({ label: autoHoldLabel(cartWord, new Date()), cart });
  if (carts.get(user.id) === cart) carts.delete(user.id);
  notify();
});
