// Indexes the numbered schema lacks but the core's look-ups need at shop
// scale: a sale's payments are read by invoice for every receipt, return,
// void and report; the low-stock list (the dashboard's) reads only the
// products at or below their threshold, in name order, however large the
// catalogue. They are kept outside the numbered migrations so the
// schema version and the images of every version stay as they are; the
// statements are idempotent and run only on the current schema.
import type { Database } from "./types";

/** A product at or below its low-stock threshold: the low-stock list's condition, and its index's. */
export const LOW_STOCK = "low_stock_threshold > 0 AND stock_qty <= low_stock_threshold";

export const LOOKUP_INDEXES: readonly { name: string; sql: string }[] = [
  {
    name: "idx_payments_invoice",
    sql: "CREATE INDEX IF NOT EXISTS idx_payments_invoice ON invoice_payments(invoice_id)",
  },
  {
    name: "idx_products_low",
    // The list's own condition, word for word, so the planner uses it.
    sql: `CREATE INDEX IF NOT EXISTS idx_products_low ON products(name) WHERE ${LOW_STOCK}`,
  },
];

/** Creates the missing look-up indexes; writes nothing when all exist. */
export async function ensureLookupIndexes(db: Database): Promise<void> {
  for (const index of LOOKUP_INDEXES) {
    const found = await db.get("SELECT 1 AS x FROM sqlite_master WHERE type = 'index' AND name = ?", [index.name]);
    if (!found) await db.exec(index.sql);
  }
}
