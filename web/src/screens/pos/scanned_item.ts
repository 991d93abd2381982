// What a scanned or typed code puts into the cart. Every code the till reads
// (scanner, search box, and later other formats such as scale labels) goes
// through this one function.
import type { Api } from "../../api";
import type { Quantity } from "../../core/units";
import type { ProductRow } from "../../api";

export interface ScannedItem {
  product: ProductRow;
  /** A quantity the code itself carries; absent means one more unit. */
  qty?: Quantity;
}

/** The active product with this barcode, else this SKU, or null. */
export async function itemForCode(api: Api, code: string): Promise<ScannedItem | null> {
  const product = (await api.findByCode(code)) as ProductRow | null;
  return product ? { product } : null;
}
