import { describe, expect, it } from "vitest";
import { addLabelLine, addProduct, cartFromPayload, checkoutLines, EMPTY_CART, relabelLines, repriceCart, type Cart, type CartLine } from "./cart";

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

describe("scale labels in the cart", () => {
  const sweets = { ...product(5, 1200, 500), unit: "kg" };
  const label = (code: string, qty: number, discount: number) => ({ code, qty, discount });

  it("adds a weight to the product's line, and each price label as a line of its own", () => {
    let cart = addProduct(EMPTY_CART, sweets, 750);
    cart = addLabelLine(cart, sweets, label("2200070009350", 743, 2));
    cart = addLabelLine(cart, sweets, label("2200070009350", 743, 2));
    cart = addProduct(cart, sweets, 500);
    expect(cart.lines.map((l) => [l.qty, l.discount, l.label])).toEqual([
      [1250, 0, undefined],
      [743, 2, "2200070009350"],
      [743, 2, "2200070009350"],
    ]);
    expect(checkoutLines(cart)[1]).toEqual({ productId: 5, qty: 743, discount: 2, label: "2200070009350" });
    expect(checkoutLines(cart)[0]).not.toHaveProperty("label");
    // A held cart keeps its labels.
    expect(cartFromPayload(JSON.parse(JSON.stringify(cart))).lines.map((l) => l.label)).toEqual([undefined, "2200070009350", "2200070009350"]);
    expect(cartFromPayload({ lines: [{ ...cart.lines[1], label: "22<script>" }] }).lines[0]).not.toHaveProperty("label");
  });

  it("takes the label's line as the core reads it now, and reports a label it no longer reads", () => {
    const cart = addLabelLine(addLabelLine(EMPTY_CART, sweets, label("A", 743, 2)), sweets, label("B", 500, 0));
    const { cart: next, gone } = relabelLines(cart, new Map([["A", { qty: 720, discount: 1 }], ["B", null]]));
    expect(next.lines.map((l) => [l.qty, l.discount])).toEqual([
      [720, 1],
      [500, 0],
    ]);
    expect(gone).toEqual(["P5"]);
    expect(relabelLines(cart, new Map([["A", { qty: 743, discount: 2 }]])).cart).toBe(cart);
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
