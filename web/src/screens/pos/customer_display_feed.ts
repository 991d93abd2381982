// What the customer display shows, kept in step with the till: the cart as
// it is scanned with its total, then after payment the cash given, the
// change and a thank-you until the next item is scanned.
import { useEffect, useRef } from "react";
import { formatMoney, formatMoneyWithCurrency, formatQty } from "../../core/units";
import { createI18n, translate, type Lang } from "../../i18n";
import { applyDisplayChoice, displayChoice, showOnDisplay, type DisplayView } from "../../print";
import type { Cart } from "./cart";
import { cartOf, onCartChange } from "./cart_store";
import { cartFigures } from "./totals";

export interface DisplayTexts {
  lang: Lang;
  /** Both languages (the interface's first), or the interface language alone. */
  both: boolean;
  shopAr: string;
  shopEn: string;
}

export interface PaidSale {
  total: number;
  change_given: number;
  payments: readonly { method: string; amount: number }[];
}

const catalogues = new Map<Lang, ReturnType<typeof createI18n>>();
function catalogue(lang: Lang) {
  let instance = catalogues.get(lang);
  if (!instance) catalogues.set(lang, (instance = createI18n(lang)));
  return instance;
}

function label(texts: DisplayTexts, key: string): string {
  const first = translate(catalogue(texts.lang), key);
  if (!texts.both) return first;
  return `${first} · ${translate(catalogue(texts.lang === "ar" ? "en" : "ar"), key)}`;
}

function shopName(texts: DisplayTexts): string {
  const [first, second] = texts.lang === "ar" ? [texts.shopAr, texts.shopEn] : [texts.shopEn, texts.shopAr];
  if (texts.both && first && second && first !== second) return `${first} · ${second}`;
  return first || second;
}

let seq = 0;

function frame(texts: DisplayTexts): Omit<DisplayView, "lines" | "total" | "paid" | "change" | "message"> {
  return {
    seq: ++seq,
    lang: texts.lang,
    shop: shopName(texts),
    labels: { total: label(texts, "display.total"), paid: label(texts, "display.paid"), change: label(texts, "display.change") },
  };
}

/** The cart as the customer sees it: every line with its amount, and the total the core's rule gives. */
export function cartView(cart: Cart, texts: DisplayTexts): DisplayView {
  const money = (m: number) => formatMoneyWithCurrency(m, texts.lang);
  const figures = cartFigures(cart);
  const lines = cart.lines.map((line, i) => {
    const priced = figures.totals?.lines[i];
    return {
      name: line.name,
      detail: `${formatQty(line.qty)} × ${formatMoney(line.unitPrice)}`,
      amount: priced ? money(priced.net + priced.vat) : "",
    };
  });
  const empty = lines.length === 0;
  return {
    ...frame(texts),
    lines,
    total: empty || !figures.totals ? null : money(figures.totals.total),
    paid: null,
    change: null,
    message: empty ? label(texts, "display.welcome") : "",
  };
}

/** After payment: the total, the cash the customer gave, the change, and thanks. */
export function paidView(sale: PaidSale, texts: DisplayTexts): DisplayView {
  const money = (m: number) => formatMoneyWithCurrency(m, texts.lang);
  const cash = sale.payments.filter((p) => p.method === "cash").reduce((sum, p) => sum + p.amount, 0);
  const given = cash + sale.change_given;
  return {
    ...frame(texts),
    lines: [],
    total: money(sale.total),
    paid: given > 0 ? money(given) : null,
    change: sale.change_given > 0 ? money(sale.change_given) : null,
    message: label(texts, "display.thanks"),
  };
}

/**
 * Opens the display when this PC has one and follows the user's cart from
 * then on; gives the function that stops following. `showPaid` shows a sale
 * until the next change that puts a line in the cart.
 */
export function followCartOnDisplay(userId: number, texts: Omit<DisplayTexts, "both">) {
  let paid: DisplayView | null = null;
  let on = false;
  const current = (): DisplayTexts => ({ ...texts, both: displayChoice().both });
  const send = () => {
    if (!on) return;
    const cart = cartOf(userId);
    if (paid && cart.lines.length === 0) return;
    paid = null;
    showOnDisplay(cartView(cart, current()));
  };
  const stop = onCartChange(send);
  void applyDisplayChoice().then((opened) => {
    on = opened;
    send();
  });
  return {
    stop,
    showPaid(sale: PaidSale) {
      if (!on) return;
      paid = paidView(sale, current());
      showOnDisplay(paid);
    },
  };
}

/** The sales screen's feed of the customer display while it is shown. */
export function useCustomerDisplay(userId: number, lang: Lang, shop: { shop_name_ar: string; shop_name: string }) {
  const feed = useRef<ReturnType<typeof followCartOnDisplay> | null>(null);
  const { shop_name_ar: shopAr, shop_name: shopEn } = shop;
  useEffect(() => {
    const following = followCartOnDisplay(userId, { lang, shopAr, shopEn });
    feed.current = following;
    return () => {
      following.stop();
      feed.current = null;
    };
  }, [userId, lang, shopAr, shopEn]);
  return feed;
}
