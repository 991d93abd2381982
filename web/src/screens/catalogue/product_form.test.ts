import { describe, expect, it } from "vitest";
import { initialForm, productRecord, type ProductForm } from "./product_form";
import { photoSize } from "./photo";
import type { Product } from "./product_types";

const product: Product = {
  id: 7, sku: "P000007", barcode: "629", name: "Milk", name_ar: "حليب", category_id: 3, unit: "l", price_sell: 1234567,
  price_cost: 0, vat_rate: 250, stock_qty: 5000, low_stock_threshold: 1500, warranty_months: 24, image: "", active: 1,
  scale_code: "42", created_at: "2025-03-01T08:00:00.000Z", updated_at: "2025-03-01T08:00:00.000Z",
};

describe("product dialog fields", () => {
  it("start a new product with pcs, the shop's VAT and alert level 0", () => {
    expect(initialForm(null, "500")).toMatchObject({ unit: "pcs", vat: "5", low_stock: "0", price_sell: "", name: "", warranty: "" });
  });

  it.each([
    [24, "2", "years"],
    [18, "18", "months"],
    [0, "", "months"],
  ] as const)("show a warranty of %s months as %j %s", (months, warranty, warrantyUnit) => {
    expect(initialForm({ ...product, warranty_months: months }, 0)).toMatchObject({ warranty, warrantyUnit });
  });

  it("show an existing product's values and save them back unchanged", () => {
    const form = initialForm(product, 500);
    expect(form).toMatchObject({ price_sell: "1234.567", price_cost: "0.000", vat: "2.5", low_stock: "1.5", category: "3" });
    expect(productRecord(form, false)).toEqual({
      sku: "P000007", barcode: "629", name: "Milk", name_ar: "حليب", category_id: 3, unit: "l", price_sell: 1234567, price_cost: 0,
      vat_rate: 250, low_stock_threshold: 1500, warranty_months: 24, image: "", scale_code: "42",
    });
  });

  const filled: ProductForm = { ...initialForm(null, 500), name_ar: " شاي ", price_sell: "0,450", opening_qty: "12" };

  it("name a new product by its Arabic name when the English one is empty, with its opening quantity", () => {
    expect(productRecord(filled, true)).toEqual({
      barcode: null, name: "شاي", name_ar: "شاي", category_id: null, unit: "pcs", price_sell: 450, price_cost: 0, vat_rate: 500,
      low_stock_threshold: 0, warranty_months: 0, image: "", scale_code: null, opening_qty: 12000,
    });
    const service = productRecord({ ...filled, unit: "service", low_stock: "4" }, true);
    expect([service.low_stock_threshold, "opening_qty" in service]).toEqual([0, false]);
  });

  it.each([
    [{ vat: "" }, "vat_invalid"], [{ vat: "101" }, "vat_invalid"], [{ vat: "5%" }, "vat_invalid"],
    [{ warranty: "1.5" }, "warranty_invalid"], [{ warranty: "-1" }, "warranty_invalid"],
    [{ price_sell: "" }, "price_invalid"], [{ price_sell: "1.2345" }, "price_invalid"], [{ price_cost: "abc" }, "price_invalid"],
    [{ low_stock: "x" }, "qty_invalid"], [{ opening_qty: "1.5" }, "qty_invalid"], [{ opening_qty: "1e3" }, "qty_invalid"],
    [{ price_sell: "6291234567890" }, "barcode_typed"], [{ opening_qty: "6291234567890" }, "barcode_typed"],
  ] as const)("refuse %j with %s", (change, code) => {
    expect(() => productRecord({ ...filled, ...change }, true)).toThrow(expect.objectContaining({ code }));
  });
});

describe("photoSize", () => {
  it.each([
    [1200, 800, 320, 213], [800, 1200, 213, 320], [100, 50, 100, 50], [5000, 1, 320, 1], [320, 320, 320, 320],
  ])("fits %s × %s into %s × %s", (w, h, width, height) => {
    expect(photoSize(w, h)).toEqual({ width, height });
  });
});
