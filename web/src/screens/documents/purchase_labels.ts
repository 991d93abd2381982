// A purchase's labels: one for every whole unit received (a product sold by
// measure gets one per line), with the line's expiry. Lines of the same
// product and expiry make one entry.
import { isMeasuredUnit } from "../../core/units";
import type { LabelItem, LabelProduct } from "../../print/labels";

export interface ReceivedLine {
  product_id: number;
  qty: number;
  expiry: string | null;
}

export function purchaseLabelItems(lines: readonly ReceivedLine[], products: ReadonlyMap<number, LabelProduct>): LabelItem[] {
  const items: LabelItem[] = [];
  for (const line of lines) {
    const product = products.get(line.product_id);
    if (!product || product.unit === "service" || line.qty <= 0) continue;
    const copies = isMeasuredUnit(product.unit) ? 1 : Math.floor(line.qty / 1000);
    const same = items.find((i) => i.product.id === product.id && (i.expiry ?? null) === line.expiry);
    if (same) same.copies += copies;
    else items.push({ product, copies, expiry: line.expiry });
  }
  return items;
}
