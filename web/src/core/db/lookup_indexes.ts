// Indexes the numbered schema lacks but the core's look-ups need at shop
// scale: a sale's payments are read by invoice for every receipt, return,
// void and report. They are kept outside the numbered migrations so the
// schema version and the images of every version stay as they are; the
// statements are idempotent and run only on the current schema.
import type { Database } from "./types";

export const LOOKUP_INDEXES: readonly { name: string; sql: string }[] = [
  {
    name: "idx_payments_invoice",
    sql: "CREATE INDEX IF NOT EXISTS idx_payments_invoice ON invoice_payments(invoice_id)",
  },
];

/** Creates the missing look-up indexes; writes nothing when all exist. */
export async function ensureLookupIndexes(db: Database): Promise<void> {
  for (const index of LOOKUP_INDEXES) {
    const found = await db.get("SELECT 1 AS x FROM sqlite_master WHERE type = 'index' AND name = ?", [index.name]);
    if (!found) await db.exec(index.sql);
  }
}
