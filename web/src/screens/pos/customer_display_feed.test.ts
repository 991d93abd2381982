import { describe, expect, it } from "vitest";
import { formatMoneyWithCurrency } from "../../core/units";
import { ar } from "../../i18n/ar";
import { en } from "../../i18n/en";
import { computeCartTotals } from "../../core/units";
import { EMPTY_CART, type Cart } from "./cart";
import { cartView, paidView } from "./customer_display_feed";

const cart: Cart = {
  ...EMPTY_CART,
  invoiceDiscount: 100,
  lines: [
    { productId: 1, name: "شاي", unit: "pcs", qty: 2000, unitPrice: 1250, vatRate: 500, discount: 0 },
    { productId: 2, name: "أرز", unit: "kg", qty: 1500, unitPrice: 800, vatRate: 0, discount: 50 },
  ],
};
const shop = { shopAr: "دكان الزاوية", shopEn: "Corner Shop" };

describe("the customer display's view", () => {
  it("shows every line and the total by the till's own rule, in the interface language", () => {
    const view = cartView(cart, { lang: "ar", both: false, ...shop });
    const totals = computeCartTotals(cart.lines, cart.invoiceDiscount);
    expect(view.total).toBe(formatMoneyWithCurrency(totals.total, "ar"));
    expect(view.lines.map((l) => [l.name, l.detail, l.amount])).toEqual([
      ["شاي", "2 × 1.250", formatMoneyWithCurrency(totals.lines[0].net + totals.lines[0].vat, "ar")],
      ["أرز", "1.5 × 0.800", formatMoneyWithCurrency(totals.lines[1].net + totals.lines[1].vat, "ar")],
    ]);
    expect([view.shop, view.labels.total, view.message, view.paid, view.change]).toEqual(["دكان الزاوية", ar.display.total, "", null, null]);
  });

  it("welcomes with an empty cart, and gives both languages when asked, the interface's first", () => {
    const view = cartView(EMPTY_CART, { lang: "en", both: true, ...shop });
    expect([view.lang, view.shop, view.message, view.total, view.lines]).toEqual([
      "en",
      "Corner Shop · دكان الزاوية",
      `${en.display.welcome} · ${ar.display.welcome}`,
      null,
      [],
    ]);
  });

  it("after payment shows what the customer gave, the change and thanks; no cash row for a card sale", () => {
    const texts = { lang: "en" as const, both: false, ...shop };
    const cash = paidView({ total: 5563, change_given: 4437, payments: [{ method: "cash", amount: 5563 }] }, texts);
    expect([cash.total, cash.paid, cash.change, cash.message]).toEqual(["OMR 5.563", "OMR 10.000", "OMR 4.437", en.display.thanks]);
    const card = paidView({ total: 5563, change_given: 0, payments: [{ method: "card", amount: 5563 }] }, texts);
    expect([card.paid, card.change]).toEqual([null, null]);
    expect(card.seq).toBeGreaterThan(cash.seq);
  });
});
