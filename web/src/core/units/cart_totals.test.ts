import { describe, expect, it } from "vitest";
import { computeCartTotals, type CartLineInput } from "./cart_totals";

const line = (unitPrice: number, extra: Partial<CartLineInput> = {}): CartLineInput => ({
  qty: 1000,
  unitPrice,
  vatRate: 0,
  discount: 0,
  ...extra,
});

describe("computeCartTotals", () => {
  it("prices the worked example: 2 pcs at 1.250 with 5% VAT", () => {
    const totals = computeCartTotals([line(1250, { qty: 2000, vatRate: 500 })], 0);
    expect(totals).toMatchObject({ subtotal: 2500, discount: 0, vat: 125, total: 2625 });
    expect(totals.lines[0]).toMatchObject({ gross: 2500, allocDiscount: 0, net: 2500, vat: 125 });
  });

  it.each([
    { name: "three equal nets, ties to the earlier line", prices: [1000, 1000, 1000], discount: 10, shares: [4, 3, 3] },
    { name: "proportional to the nets", prices: [0, 300, 700], discount: 100, shares: [0, 30, 70] },
    { name: "one baisa over two equal lines", prices: [2, 2], discount: 1, shares: [1, 0] },
    { name: "largest remainder wins over position", prices: [100, 200], discount: 2, shares: [1, 1] },
  ])("spreads the invoice discount: $name", ({ prices, discount, shares }) => {
    const totals = computeCartTotals(prices.map((p) => line(p)), discount);
    expect(totals.lines.map((l) => l.allocDiscount)).toEqual(shares);
    expect(totals.discount).toBe(discount);
  });

  it("spreads the invoice discount over the nets after line discounts", () => {
    const totals = computeCartTotals([line(1000, { discount: 500 }), line(500)], 100);
    expect(totals.lines.map((l) => l.allocDiscount)).toEqual([50, 50]);
    expect(totals.discount).toBe(600);
  });

  it("computes VAT per line on the net after both discounts, rounding each line", () => {
    // Two nets of 10 at 5%: 0.5 rounds up on each line (2), where VAT on the sum of 20 would give 1.
    const totals = computeCartTotals([line(10, { vatRate: 500 }), line(15, { vatRate: 500, discount: 5 })], 0);
    expect(totals.lines.map((l) => l.vat)).toEqual([1, 1]);
    expect(totals).toMatchObject({ subtotal: 25, discount: 5, vat: 2, total: 22 });
  });

  it("rounds the gross half away from zero", () => {
    // 1.5 kg at 0.333 = 499.5 baisa.
    expect(computeCartTotals([line(333, { qty: 1500 })], 0).subtotal).toBe(500);
  });

  it.each([
    { name: "line discount equal to its gross", lines: [line(700, { discount: 700 })], inv: 0, code: "ok" },
    { name: "line discount one baisa over its gross", lines: [line(700, { discount: 701 })], inv: 0, code: "discount_invalid" },
    { name: "invoice discount equal to the nets", lines: [line(700, { discount: 200 })], inv: 500, code: "ok" },
    { name: "invoice discount above the nets", lines: [line(700, { discount: 200 })], inv: 501, code: "discount_invalid" },
    { name: "negative invoice discount", lines: [line(700)], inv: -1, code: "discount_invalid" },
    { name: "fractional line discount", lines: [line(700, { discount: 0.5 })], inv: 0, code: "discount_invalid" },
    { name: "zero quantity", lines: [line(700, { qty: 0 })], inv: 0, code: "qty_invalid" },
    { name: "fractional quantity", lines: [line(700, { qty: 1.5 })], inv: 0, code: "qty_invalid" },
    { name: "quantity times price beyond safe integers", lines: [line(2 ** 40, { qty: 2 ** 20 })], inv: 0, code: "qty_invalid" },
    { name: "negative price", lines: [line(-1)], inv: 0, code: "price_invalid" },
    { name: "price given as text", lines: [line("5" as unknown as number)], inv: 0, code: "price_invalid" },
  ])("$name: $code", ({ lines, inv, code }) => {
    let got = "ok";
    try {
      computeCartTotals(lines, inv);
    } catch (error) {
      got = (error as { code: string }).code;
    }
    expect(got).toBe(code);
  });

  it("keeps the caller's line fields so the till can show its own lines", () => {
    const totals = computeCartTotals([{ ...line(100), productId: 7 }], 0);
    expect(totals.lines[0].productId).toBe(7);
  });
});
