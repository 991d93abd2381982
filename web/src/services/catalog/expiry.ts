// Batches near their expiry date. Stock is taken to be sold oldest first, so
// what remains on the shelf is the newest purchases adding up to the stock.
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { addDays, businessDay, daysBetween } from "../../core/units";
import { getSettings } from "../settings";
import { listProductsByQuery, searchText, type ProductFilter } from "./product_queries";
import type { ProductRow } from "./products";

export interface ExpiringBatch {
  product_id: number;
  /** Arabic first; `name_en` is the product's name. */
  name: string;
  name_en: string;
  expiry: string;
  qty: number;
  days_left: number;
}

/** A listed product with its soonest batch in the expiry window, when the list asks for those. */
export type ListedProduct = ProductRow & Partial<Pick<ExpiringBatch, "expiry" | "days_left">>;

interface BatchLine {
  product_id: number;
  name: string;
  name_en: string;
  stock_qty: number;
  qty: number;
  expiry: string | null;
}

const arabicOrder = new Intl.Collator("ar");

export async function expiringBatches(q: Query, today: string, days: number): Promise<ExpiringBatch[]> {
  const lines = await q.all<BatchLine>(
    "SELECT p.id AS product_id, " +
      "CASE WHEN p.name_ar IS NOT NULL AND p.name_ar <> '' THEN p.name_ar ELSE p.name END AS name, p.name AS name_en, " +
      "p.stock_qty, pi.qty, pi.expiry " +
      "FROM purchase_items pi JOIN purchases pu ON pu.id = pi.purchase_id JOIN products p ON p.id = pi.product_id " +
      "WHERE p.active = 1 AND p.stock_qty > 0 " +
      "AND EXISTS (SELECT 1 FROM purchase_items e WHERE e.product_id = p.id AND e.expiry IS NOT NULL) " +
      "ORDER BY p.id, pu.created_at DESC, pi.id DESC",
  );
  const limit = addDays(today, days);
  const found: ExpiringBatch[] = [];
  let current = -1;
  let remaining = 0;
  for (const line of lines) {
    if (line.product_id !== current) {
      current = line.product_id;
      remaining = line.stock_qty;
    }
    if (remaining <= 0) continue;
    const qty = Math.min(line.qty, remaining);
    remaining -= qty;
    if (line.expiry !== null && line.expiry <= limit) {
      found.push({
        product_id: line.product_id,
        name: line.name,
        name_en: line.name_en,
        expiry: line.expiry,
        qty,
        days_left: daysBetween(line.expiry, today),
      });
    }
  }
  return found.sort((a, b) =>
    a.expiry < b.expiry ? -1 : a.expiry > b.expiry ? 1 : arabicOrder.compare(a.name, b.name),
  );
}

/**
 * "Expiring soon", the one rule the dashboard, its count and the products
 * list share: the batches on the shelf within the shop's warning window.
 */
export async function expiringSoon(ctx: Pick<OpContext, "q" | "clock">): Promise<ExpiringBatch[]> {
  const settings = await getSettings(ctx.q);
  return expiringBatches(ctx.q, businessDay(ctx.clock()), settings.expiry_alert_days);
}

/** The products list narrowed to products expiring soon, each with its soonest batch. */
export async function listExpiringProducts(ctx: Pick<OpContext, "q" | "clock">, filter: ProductFilter): Promise<ListedProduct[]> {
  const search = searchText(filter.search);
  if (search === null) return [];
  const soonest = new Map<number, ExpiringBatch>();
  // The batches come soonest first, so the first of each product is its soonest.
  for (const b of await expiringSoon(ctx)) if (!soonest.has(b.product_id)) soonest.set(b.product_id, b);
  if (soonest.size === 0) return [];
  const rows = await listProductsByQuery(ctx.q, filter, search, [...soonest.keys()]);
  return rows.map((p) => {
    const b = soonest.get(p.id)!;
    return { ...p, expiry: b.expiry, days_left: b.days_left };
  });
}
