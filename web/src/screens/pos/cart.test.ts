import { describe, expect, it } from "vitest";
import { cartFromPayload, repriceCart, type Cart, type CartLine } from "./cart";

const line = (productId: number, unitPrice: number, vatRate = 0): CartLine => ({
  productId,
  name: `P${productId}`,
  unit: "pcs",
  qty: 1000,
  unitPrice,
  vatRate,
  discount: 0,
});
const product = (id: number, price_sell: number, vat_rate = 0, active = 1) => ({ id, name: `P${id}`, name_ar: null, unit: "pcs", price_sell, vat_rate, active });

describe("bringing a cart to the catalogue's prices", () => {
  const cart: Cart = { lines: [line(1, 1000), line(2, 500, 500), line(3, 700), line(4, 900)], invoiceDiscount: 0, customer: null };

  it("updates changed prices and VAT rates, reports them, and keeps the lines of products no longer sold", () => {
    const current = new Map([
      [1, product(1, 1250)],
      [2, product(2, 500, 0)],
      [3, product(3, 700, 0, 0)],
      [4, product(4, 900)],
    ]);
    const { cart: next, changes } = repriceCart(cart, current);
    expect(next.lines.map((l) => [l.productId, l.unitPrice, l.vatRate])).toEqual([
      [1, 1250, 0],
      [2, 500, 0],
      [3, 700, 0],
      [4, 900, 0],
    ]);
    expect(changes).toEqual([
      { name: "P1", kind: "price" },
      { name: "P2", kind: "vat" },
      { name: "P3", kind: "gone" },
    ]);
  });

  it("gives the same cart back when nothing changed", () => {
    const current = new Map(cart.lines.map((l) => [l.productId, product(l.productId, l.unitPrice, l.vatRate)]));
    expect(repriceCart(cart, current)).toEqual({ cart, changes: [] });
    expect(repriceCart(cart, current).cart).toBe(cart);
  });
});

describe("reading a held cart's payload", () => {
  it("keeps well-formed lines and the customer, and leaves out what is malformed", () => {
    const payload = {
      lines: [line(1, 1000), { productId: 2, qty: 0 }, { productId: "3", qty: 1000 }, null, { ...line(4, 900), discount: -5 }],
      invoiceDiscount: 2.5,
      customer: { id: 7, name: "Salma" },
    };
    expect(cartFromPayload(payload)).toEqual({
      lines: [line(1, 1000), { ...line(4, 900), discount: 0 }],
      invoiceDiscount: 0,
      customer: { id: 7, name: "Salma" },
    });
    expect(cartFromPayload("nonsense")).toEqual({ lines: [], invoiceDiscount: 0, customer: null });
  });
});
