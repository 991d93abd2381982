// Barcodes the shop makes for goods that come without one: EAN-13s under the
// in-store prefix, numbered by a counter of their own, skipping every code a
// product already holds (as barcode or SKU) and any a scale format would read.
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { AppError } from "../../core/base";
import { formatClaiming, instoreCode, instorePrefixProblem } from "../../core/codes";
import { getSettings } from "../settings";
import { nextSequence } from "../sales/sequences";
import { getProduct, updateProduct, type ProductRow } from "./products";

/** The next free in-store code; the counter moves on, so no other call gets it. */
export async function nextInstoreCode(q: Query): Promise<string> {
  const { instore_prefix: prefix, scale_formats: formats } = await getSettings(q);
  if (instorePrefixProblem(prefix, formats)) throw new AppError("instore_prefix_claimed");
  for (;;) {
    const code = instoreCode(prefix, await nextSequence(q, `instore:${prefix}`));
    if (code === null) throw new AppError("instore_codes_used_up");
    if (formatClaiming(formats, code)) continue;
    const taken = await q.get("SELECT 1 FROM products WHERE barcode = ? OR sku = ? COLLATE NOCASE", [code, code]);
    if (!taken) return code;
  }
}

/**
 * "Make a barcode": with a product's `id`, gives that product (which has none)
 * a new in-store code and answers the product; without, answers a code kept
 * for a product about to be saved.
 */
export async function makeBarcode(ctx: OpContext, arg: unknown): Promise<{ code: string; product: ProductRow | null }> {
  const { id } = (typeof arg === "object" && arg !== null ? arg : {}) as { id?: unknown };
  if (id === undefined || id === null) return { code: await nextInstoreCode(ctx.q), product: null };
  const product = await getProduct(ctx.q, id);
  if (!product) throw new AppError("not_found");
  if (product.barcode !== null) throw new AppError("barcode_present");
  const code = await nextInstoreCode(ctx.q);
  return { code, product: await updateProduct(ctx, { id: product.id, patch: { barcode: code } }) };
}
