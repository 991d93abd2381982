// The triggers that keep completed records as they are against every SQL
// statement, beyond the numbered schema's UPDATE and DELETE triggers: a
// REPLACE (INSERT OR REPLACE, UPDATE OR REPLACE) deletes the row it replaces
// without firing DELETE triggers, and the numbered void rule let a void
// rewrite the other columns. Like the look-up indexes they live outside the
// numbered migrations, so every stored image of this version gets them: each
// is created, or replaced when its stored text differs, idempotently.
import type { Database } from "./types";

const INVOICE_COLUMNS = [
  "id",
  "number",
  "kind",
  "original_invoice_id",
  "customer_id",
  "user_id",
  "subtotal",
  "discount",
  "vat_total",
  "total",
  "paid",
  "change_given",
  "notes",
  "created_at",
];

const unchanged = (columns: readonly string[]) => columns.map((c) => `NEW.${c} IS OLD.${c}`).join(" AND ");

/** A REPLACE of a stored row (by id, or by another unique key) is refused before it deletes the row. */
function noReplace(table: string, message: string, match = "id = NEW.id") {
  const name = `${table}_no_replace`;
  return {
    name,
    sql: `CREATE TRIGGER ${name} BEFORE INSERT ON ${table}
WHEN EXISTS (SELECT 1 FROM ${table} WHERE ${match})
BEGIN SELECT RAISE(ABORT, '${message}'); END`,
  };
}

export const GUARD_TRIGGERS: readonly { name: string; sql: string }[] = [
  {
    // Completed → void is the only change, and it changes the status alone.
    name: "invoices_immutable",
    sql: `CREATE TRIGGER invoices_immutable BEFORE UPDATE ON invoices
WHEN NOT (OLD.status = 'completed' AND NEW.status = 'void' AND ${unchanged(INVOICE_COLUMNS)})
BEGIN SELECT RAISE(ABORT, 'invoices are immutable'); END`,
  },
  noReplace("invoices", "invoices are immutable", "id = NEW.id OR number = NEW.number"),
  noReplace("invoice_items", "invoice items are immutable"),
  {
    // An invoice's payments make up the shift's cash: written with the invoice, never changed.
    name: "invoice_payments_immutable",
    sql: `CREATE TRIGGER invoice_payments_immutable BEFORE UPDATE ON invoice_payments
BEGIN SELECT RAISE(ABORT, 'invoice payments are immutable'); END`,
  },
  {
    name: "invoice_payments_no_delete",
    sql: `CREATE TRIGGER invoice_payments_no_delete BEFORE DELETE ON invoice_payments
BEGIN SELECT RAISE(ABORT, 'invoice payments cannot be deleted'); END`,
  },
  noReplace("invoice_payments", "invoice payments are immutable"),
  noReplace("audit_log", "audit_log is append-only"),
  noReplace("shifts", "shift is closed"),
  noReplace("drawer_moves", "drawer moves are immutable"),
  {
    // An open shift taking a closed one's id by UPDATE OR REPLACE would delete it.
    name: "shifts_keep_id",
    sql: `CREATE TRIGGER shifts_keep_id BEFORE UPDATE OF id ON shifts
WHEN NEW.id IS NOT OLD.id
BEGIN SELECT RAISE(ABORT, 'shift is closed'); END`,
  },
];

/** Creates the missing guard triggers and replaces changed ones, in one transaction; writes nothing when all are current. */
export async function ensureGuardTriggers(db: Database): Promise<void> {
  const stored = new Map(
    (await db.all<{ name: string; sql: string }>("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")).map(
      (row) => [row.name, row.sql],
    ),
  );
  const stale = GUARD_TRIGGERS.filter((trigger) => stored.get(trigger.name) !== trigger.sql);
  if (stale.length === 0) return;
  await db.tx(async (q) => {
    for (const trigger of stale) {
      if (stored.has(trigger.name)) await q.exec(`DROP TRIGGER ${trigger.name}`);
      await q.exec(trigger.sql);
    }
  });
}
