// What a scanned or typed code puts into the cart. Every code the till reads
// (scanner, search box, camera) goes through this one function: a product's
// barcode or SKU, else a scale label read by the core with the shop's formats.
import type { Api, ProductRow } from "../../api";
import type { Money, Quantity } from "../../core/units";

/** A price label's line: the quantity its price buys and the discount that makes it cost that. */
export interface PriceLabel {
  code: string;
  qty: Quantity;
  discount: Money;
}

export interface ScannedItem {
  product: ProductRow;
  /** A weight label's quantity; absent means one more unit. */
  qty?: Quantity;
  /** A price label: a line of its own. */
  label?: PriceLabel;
}

/**
 * The product and what the code carries, or null for a code that names
 * nothing. A scale label that cannot be sold (a misread, an unknown item)
 * fails with the core's error.
 */
export async function itemForCode(api: Api, code: string): Promise<ScannedItem | null> {
  const read = await api.readCode(code);
  if (!read) return null;
  const { product, label } = read;
  if (!label) return { product };
  if (label.kind === "weight") return { product, qty: label.qty };
  return { product, label: { code: label.code, qty: label.qty, discount: label.discount } };
}
