// A scanned code beyond the catalogue's own: a scale label read with the
// shop's formats. The product's stored barcode (and SKU) always wins; only a
// code that matches none is tried as a label.
import type { Query } from "../../core/db";
import { AppError } from "../../core/base";
import { priceLabelLine, readScaleCode, weightQty, type ScaleFormat, type ScaleValueKind } from "../../core/codes";
import type { Money, Quantity } from "../../core/units";
import { getSettings } from "../settings";
import { findByCode } from "./product_queries";
import type { ProductRow } from "./products";

export interface ScaleLabel {
  /** The code as scanned; a price label's sale line carries it to checkout. */
  code: string;
  kind: ScaleValueKind;
  /** The weight, or the quantity the printed price buys. */
  qty: Quantity;
  /** What makes a price label's line cost its printed price (0 for a weight). */
  discount: Money;
}

export interface ScannedCode {
  product: ProductRow;
  /** Present when the code was a scale label. */
  label?: ScaleLabel;
}

type PricedProduct = Pick<ProductRow, "price_sell" | "vat_rate" | "unit">;

/** The line a label puts on a sale of this product. */
export function labelLine(code: string, kind: ScaleValueKind, value: number, product: PricedProduct): ScaleLabel {
  if (kind === "weight") return { code, kind, qty: weightQty(value, product.unit), discount: 0 };
  return { code, kind, ...priceLabelLine(value, product.price_sell, product.vat_rate, product.unit) };
}

async function scaleFormats(q: Query): Promise<ScaleFormat[]> {
  return (await getSettings(q)).scale_formats;
}

/** The active product a scale label names by its item code; "scale_unknown_item" when none does. */
async function productOfItem(q: Query, item: string): Promise<ProductRow> {
  const product = await q.get<ProductRow>("SELECT * FROM products WHERE scale_code = ? AND active = 1", [item]);
  if (!product) throw new AppError("scale_unknown_item", { item });
  return product;
}

/** What the till adds for a scanned or typed code: a product, and the label's line when it was one. */
export async function readCode(q: Query, raw: unknown): Promise<ScannedCode | null> {
  const product = await findByCode(q, raw);
  if (product) return { product };
  const code = typeof raw === "string" ? raw.trim() : "";
  const read = readScaleCode(code, await scaleFormats(q));
  if (!read) return null;
  const named = await productOfItem(q, read.item);
  return { product: named, label: labelLine(code, read.kind, read.value, named) };
}

/**
 * A price label's line as `checkout` receives it: the label must be one of
 * this product's, and the quantity and discount those it gives now.
 */
export async function checkLabelLine(
  q: Query,
  line: { label: unknown; qty: unknown; discount: unknown },
  product: PricedProduct & { name: string; name_ar: string | null; scale_code: string | null },
): Promise<void> {
  const code = typeof line.label === "string" ? line.label : "";
  const read = readScaleCode(code, await scaleFormats(q));
  if (!read || read.kind !== "price" || read.item !== product.scale_code) throw new AppError("scale_label_invalid");
  const expected = labelLine(code, read.kind, read.value, product);
  if (line.qty !== expected.qty || (line.discount ?? 0) !== expected.discount) {
    throw new AppError("scale_label_changed", { name: product.name_ar || product.name });
  }
}
