import { describe, expect, it } from "vitest";
import { openDatabase } from "./database";
import { runMigrations } from "./migrations";
import { closeNewInvoices, openNewInvoice, seedDocuments } from "./new_invoices";
import type { Database } from "./types";

/**
 * A shop with one completed sale (id 1) and a second one (id 2), their lines
 * and payments, audit entries, a closed shift (id 1) and an open one (id 2).
 */
async function shop(): Promise<Database> {
  const db = await openDatabase();
  await runMigrations(db);
  await seedDocuments(db, (q) => q.exec(`
    INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'ali', 'Ali', 'x', 'manager'), (2, 'sara', 'Sara', 'x', 'cashier');
    INSERT INTO products (id, sku, name, price_sell) VALUES (1, 'P1', 'Tea', 500);
    INSERT INTO invoices (id, number, user_id, subtotal, vat_total, total, paid, change_given, created_at)
      VALUES (1, 'INV-1', 1, 500, 25, 525, 1000, 475, '2025-03-01T08:00:00.000Z'),
             (2, 'INV-2', 2, 500, 25, 525, 525, 0, '2025-03-01T09:00:00.000Z');
    INSERT INTO invoice_items (id, invoice_id, product_id, name, qty, unit_price, line_total)
      VALUES (1, 1, 1, 'Tea', 1000, 500, 500), (2, 2, 1, 'Tea', 1000, 500, 500);
    INSERT INTO invoice_payments (id, invoice_id, method, amount) VALUES (1, 1, 'cash', 525), (2, 2, 'card', 525);
    INSERT INTO audit_log (id, user_id, action, entity) VALUES (100, 1, 'create', 'x'), (101, 1, 'create', 'y');
    INSERT INTO shifts (id, opened_by, opened_at, opening_float, closed_by, closed_at, expected_cash, counted_cash)
      VALUES (1, 1, '2025-03-01T05:00:00.000Z', 0, 1, '2025-03-01T12:00:00.000Z', 525, 525);
    INSERT INTO shifts (id, opened_by, opened_at, opening_float) VALUES (2, 2, '2025-03-01T06:00:00.000Z', 100);
  `));
  return db;
}

const TABLES = ["invoices", "invoice_items", "invoice_payments", "audit_log", "shifts"];

async function contents(db: Database) {
  const out: Record<string, unknown[]> = {};
  for (const table of TABLES) out[table] = await db.all(`SELECT * FROM ${table} ORDER BY id`);
  return out;
}

const INVOICE = "(id, number, user_id, subtotal, vat_total, total, paid)";
const ITEM = "(id, invoice_id, product_id, name, qty, unit_price, line_total)";
const SHIFT = "(id, opened_by, opened_at, opening_float)";

describe("records that no statement can change", () => {
  it.each([
    // invoices
    ["UPDATE invoices SET total = 1 WHERE id = 1"],
    ["DELETE FROM invoices WHERE id = 1"],
    [`INSERT OR REPLACE INTO invoices ${INVOICE} VALUES (1, 'INV-1', 1, 1, 0, 1, 1)`],
    [`REPLACE INTO invoices ${INVOICE} VALUES (9, 'INV-1', 1, 1, 0, 1, 1)`],
    [`INSERT INTO invoices ${INVOICE} VALUES (1, 'INV-9', 1, 1, 0, 1, 1) ON CONFLICT(id) DO UPDATE SET total = 1`],
    [`INSERT INTO invoices ${INVOICE} VALUES (9, 'INV-1', 1, 1, 0, 1, 1) ON CONFLICT(number) DO UPDATE SET total = 1`],
    ["UPDATE OR REPLACE invoices SET number = 'INV-1' WHERE id = 2"],
    // lines
    ["UPDATE invoice_items SET qty = 2000 WHERE id = 1"],
    ["DELETE FROM invoice_items WHERE id = 1"],
    [`INSERT OR REPLACE INTO invoice_items ${ITEM} VALUES (1, 1, 1, 'Tea', 9000, 1, 9)`],
    [`INSERT INTO invoice_items ${ITEM} VALUES (1, 1, 1, 'Tea', 9000, 1, 9) ON CONFLICT(id) DO UPDATE SET qty = 9000`],
    ["UPDATE OR REPLACE invoice_items SET id = 1 WHERE id = 2"],
    // payments
    ["UPDATE invoice_payments SET amount = 1 WHERE id = 1"],
    ["DELETE FROM invoice_payments WHERE id = 1"],
    ["INSERT OR REPLACE INTO invoice_payments (id, invoice_id, method, amount) VALUES (1, 1, 'card', 1)"],
    ["INSERT INTO invoice_payments (id, invoice_id, method, amount) VALUES (1, 1, 'card', 1) ON CONFLICT(id) DO UPDATE SET amount = 1"],
    ["UPDATE OR REPLACE invoice_payments SET id = 1 WHERE id = 2"],
    // audit log
    ["UPDATE audit_log SET action = 'x' WHERE id = 100"],
    ["DELETE FROM audit_log WHERE id = 100"],
    ["INSERT OR REPLACE INTO audit_log (id, user_id, action, entity) VALUES (100, 2, 'nothing', 'x')"],
    ["INSERT INTO audit_log (id, user_id, action, entity) VALUES (100, 2, 'n', 'x') ON CONFLICT(id) DO UPDATE SET action = 'n'"],
    ["UPDATE OR REPLACE audit_log SET id = 100 WHERE id = 101"],
    // closed shifts
    ["UPDATE shifts SET counted_cash = 0 WHERE id = 1"],
    ["DELETE FROM shifts WHERE id = 1"],
    [`INSERT OR REPLACE INTO shifts ${SHIFT} VALUES (1, 1, '2025-03-01T05:00:00.000Z', 0)`],
    [`INSERT INTO shifts ${SHIFT} VALUES (1, 1, 'x', 0) ON CONFLICT(id) DO UPDATE SET counted_cash = 0`],
    ["UPDATE OR REPLACE shifts SET id = 1 WHERE id = 2"],
  ])("%s is refused and changes nothing", async (sql) => {
    const db = await shop();
    const before = await contents(db);
    await expect(db.run(sql)).rejects.toThrow(/immutable|append-only|cannot be deleted|shift is closed/);
    expect(await contents(db)).toEqual(before);
  });

  it.each([
    ["id", "7"],
    ["number", "'INV-X'"],
    ["kind", "'return'"],
    ["original_invoice_id", "2"],
    ["customer_id", "1"],
    ["user_id", "2"],
    ["subtotal", "1"],
    ["discount", "1"],
    ["vat_total", "1"],
    ["total", "1"],
    ["paid", "1"],
    ["change_given", "1"],
    ["notes", "'x'"],
    ["created_at", "'2025-03-02T08:00:00.000Z'"],
  ])("lets a void change the status only, not %s as well", async (column, value) => {
    const db = await shop();
    await db.exec("INSERT INTO customers (id, name) VALUES (1, 'C')");
    await expect(db.run(`UPDATE invoices SET status = 'void', ${column} = ${value} WHERE id = 1`)).rejects.toThrow(
      "invoices are immutable",
    );
    expect((await db.run("UPDATE invoices SET status = 'void' WHERE id = 1")).changes).toBe(1);
    await expect(db.run("UPDATE invoices SET status = 'completed' WHERE id = 1")).rejects.toThrow("invoices are immutable");
  });

  it("still lets the core write new documents, close a shift and void", async () => {
    const db = await shop();
    await db.tx(async (q) => {
      const { lastId } = await q.run(`INSERT INTO invoices ${INVOICE} VALUES (NULL, 'INV-3', 1, 1, 0, 1, 1)`);
      await openNewInvoice(q, lastId);
      await q.run("INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, line_total) VALUES (3, 1, 'Tea', 1000, 1, 1)");
      await q.run("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (3, 'cash', 1)");
      await closeNewInvoices(q);
    });
    await db.run("INSERT INTO audit_log (user_id, action, entity) VALUES (1, 'create', 'z')");
    await db.run("UPDATE shifts SET closed_by = 2, closed_at = '2025-03-01T13:00:00.000Z', counted_cash = 100 WHERE id = 2");
    await db.run("UPDATE invoices SET status = 'void' WHERE id = 3");
    expect(await db.get("SELECT status FROM invoices WHERE id = 3")).toEqual({ status: "void" });
  });

  it.each([
    ["a line", "INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, line_total) VALUES (1, 1, 'Tea', 1000, 1, 1)"],
    ["a payment", "INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (2, 'cash', 1)"],
  ])("refuses %s added later under a completed invoice, also by a transaction making an invoice of its own", async (_, insert) => {
    const db = await shop();
    const before = await contents(db);
    await expect(db.run(insert)).rejects.toThrow("invoices are immutable");
    await expect(
      db.tx(async (q) => {
        const { lastId } = await q.run(`INSERT INTO invoices ${INVOICE} VALUES (NULL, 'INV-3', 1, 1, 0, 1, 1)`);
        await openNewInvoice(q, lastId);
        await q.run(insert);
      }),
    ).rejects.toThrow("invoices are immutable");
    // Once its transaction is over, the new invoice is complete too.
    await db.tx(async (q) => {
      const { lastId } = await q.run(`INSERT INTO invoices ${INVOICE} VALUES (NULL, 'INV-4', 1, 1, 0, 1, 1)`);
      await openNewInvoice(q, lastId);
      await closeNewInvoices(q);
    });
    await expect(db.run("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (3, 'cash', 1)")).rejects.toThrow(
      "invoices are immutable",
    );
    expect((await contents(db)).invoice_items).toEqual(before.invoice_items);
    expect((await contents(db)).invoice_payments).toEqual(before.invoice_payments);
    // Nothing of the guard reaches the image.
    const copy = await openDatabase({ data: await db.snapshot() });
    expect(await copy.all("SELECT name FROM sqlite_master WHERE sql LIKE '%invoices_in_making%'")).toEqual([]);
  });

  it("puts the guards into an older image of this version once, replacing the old void rule", async () => {
    const old = await openDatabase();
    await runMigrations(old, 8);
    const image = await old.snapshot();
    let writes = 0;
    const db = await openDatabase({ data: image, onWrite: () => writes++ });
    await runMigrations(db);
    const voidRule = await db.get<{ sql: string }>("SELECT sql FROM sqlite_master WHERE name = 'invoices_immutable'");
    expect(voidRule?.sql).toContain("NEW.created_at IS OLD.created_at");
    const again = await openDatabase({ data: await db.snapshot(), onWrite: () => writes++ });
    writes = 0;
    await runMigrations(again);
    expect(writes).toBe(0); // a current image: nothing to write, nothing to save
  });
});
