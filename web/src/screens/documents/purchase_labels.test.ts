import { describe, expect, it } from "vitest";
import type { LabelProduct } from "../../print/labels";
import { purchaseLabelItems } from "./purchase_labels";

const product = (id: number, unit: string): LabelProduct => ({ id, name: `P${id}`, name_ar: null, barcode: null, sku: `S${id}`, unit, price_sell: 100, vat_rate: 0 });

describe("a purchase's labels", () => {
  it("gives a label per unit received, one per line by measure, with each line's expiry", () => {
    const products = new Map([1, 2, 3].map((id, i) => [id, product(id, ["pcs", "kg", "service"][i])]));
    const items = purchaseLabelItems(
      [
        { product_id: 1, qty: 12_000, expiry: "2027-01-31" },
        { product_id: 1, qty: 3_000, expiry: "2027-01-31" },
        { product_id: 1, qty: 6_000, expiry: null },
        { product_id: 2, qty: 7_250, expiry: null },
        { product_id: 2, qty: 2_000, expiry: null },
        { product_id: 3, qty: 1_000, expiry: null },
        { product_id: 9, qty: 1_000, expiry: null },
      ],
      products,
    );
    expect(items.map((i) => [i.product.id, i.copies, i.expiry])).toEqual([
      [1, 15, "2027-01-31"],
      [1, 6, null],
      [2, 2, null],
    ]);
  });
});
