// A completed invoice takes no new line or payment: lines and payments go
// only under the invoices that the running transaction is creating. The
// transaction marks each one in a TEMP table, which a TEMP trigger reads (a
// stored trigger cannot see TEMP tables), and clears the marks before it
// commits; a rollback takes the marks back with everything else. Made at
// every open of a current database, beside the other TEMP objects; none of
// it reaches the image.
import type { Database, Query } from "./types";

const onlyUnderNew = (table: string) => `
CREATE TEMP TRIGGER IF NOT EXISTS ${table}_only_new BEFORE INSERT ON main.${table}
WHEN NOT EXISTS (SELECT 1 FROM temp.invoices_in_making WHERE id = NEW.invoice_id)
  AND NOT EXISTS (SELECT 1 FROM temp.documents_seeding)
BEGIN SELECT RAISE(ABORT, 'invoices are immutable'); END;`;

const GUARD = `
CREATE TEMP TABLE IF NOT EXISTS invoices_in_making (id INTEGER PRIMARY KEY);
CREATE TEMP TABLE IF NOT EXISTS documents_seeding (one INTEGER PRIMARY KEY CHECK (one = 1));
${onlyUnderNew("invoice_items")}
${onlyUnderNew("invoice_payments")}`;

/** Creates the guard on this connection; harmless when it is there already. */
export function guardCompletedInvoices(db: Database): Promise<void> {
  return db.exec(GUARD);
}

/** The invoice just inserted takes its lines and payments in this transaction. */
export async function openNewInvoice(q: Query, invoiceId: number): Promise<void> {
  await q.run("INSERT INTO temp.invoices_in_making (id) VALUES (?)", [invoiceId]);
}

/** Before the transaction ends: the invoices it made are complete. */
export async function closeNewInvoices(q: Query): Promise<void> {
  await q.run("DELETE FROM temp.invoices_in_making");
}

/**
 * Stored documents written in bulk, as a benchmark or a test fixture seeds a
 * shop: lines and payments may go under any invoice inside `write`, which
 * runs in one transaction of its own.
 */
export function seedDocuments<T>(db: Database, write: (q: Query) => Promise<T>): Promise<T> {
  return db.tx(async (q) => {
    await q.run("INSERT INTO temp.documents_seeding (one) VALUES (1)");
    const result = await write(q);
    await q.run("DELETE FROM temp.documents_seeding");
    return result;
  });
}
