import { describe, expect, it } from "vitest";
import { openDatabase } from "./database";
import { CURRENT_SCHEMA_VERSION, MIGRATIONS, runMigrations } from "./migrations";
import { seedDocuments } from "./new_invoices";
import type { Database } from "./types";

async function freshDb(): Promise<Database> {
  const db = await openDatabase();
  await runMigrations(db);
  return db;
}

/** An image as an older release stored it: migrations 1..version, exported. */
async function imageAt(version: number): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db, version);
  const image = await db.snapshot();
  await db.close();
  return image;
}

const ALL_VERSIONS = MIGRATIONS.map((m) => m.version);

async function versions(db: Database): Promise<number[]> {
  return (await db.all<{ version: number }>("SELECT version FROM schema_migrations ORDER BY version")).map(
    (r) => r.version,
  );
}

async function names(db: Database, type: string): Promise<string[]> {
  const rows = await db.all<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name",
    [type],
  );
  return rows.map((r) => r.name);
}

describe("migrations", () => {
  it("bring a new database to the newest version with every table, index and trigger", async () => {
    const db = await freshDb();
    expect(CURRENT_SCHEMA_VERSION).toBe(13);
    expect(await versions(db)).toEqual(ALL_VERSIONS);
    expect(await names(db, "table")).toEqual([
      "app_state", "audit_log", "categories", "customer_payments", "customers", "devices", "drawer_moves", "expenses",
      "held_carts", "invoice_items", "invoice_payments", "invoices", "products", "purchase_items",
      "purchases", "request_keys", "schema_migrations", "sequences", "settings", "shifts", "stock_movements",
      "supplier_payments", "suppliers", "users",
    ]);
    expect(await names(db, "index")).toEqual([
      "idx_audit_entity", "idx_drawer_moves_created", "idx_drawer_moves_shift", "idx_expenses_created", "idx_invoices_created", "idx_invoices_customer",
      "idx_invoices_original", "idx_items_invoice", "idx_items_product", "idx_payments_invoice", "idx_products_low", "idx_products_name",
      "idx_products_name_ar", "idx_products_scale_code", "idx_purchase_items_expiry", "idx_request_keys_created", "idx_shifts_opened", "idx_stock_product",
    ]);
    expect(await names(db, "trigger")).toEqual([
      "audit_log_no_delete", "audit_log_no_replace", "audit_log_no_update", "drawer_moves_immutable",
      "drawer_moves_no_delete", "drawer_moves_no_replace", "drawer_moves_own_open_shift", "invoice_items_immutable",
      "invoice_items_no_delete", "invoice_items_no_replace", "invoice_payments_immutable", "invoice_payments_no_delete",
      "invoice_payments_no_replace", "invoices_immutable", "invoices_no_delete", "invoices_no_replace",
      "shifts_closed_immutable", "shifts_keep_id", "shifts_no_delete", "shifts_no_replace", "shifts_one_open",
    ]);
    expect(await db.all("SELECT user_id, action, entity, entity_id, diff FROM audit_log")).toEqual([
      { user_id: null, action: "reset", entity: "balances", entity_id: null, diff: '{"reason":"credit removed"}' },
    ]);
    const applied = await db.get<{ applied_at: string }>("SELECT applied_at FROM schema_migrations LIMIT 1");
    expect(applied?.applied_at).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  });

  it.each(MIGRATIONS.map((m) => m.version))("upgrade an image stored at version %i to the newest", async (k) => {
    const db = await openDatabase({ data: await imageAt(k) });
    expect(await versions(db)).toEqual(MIGRATIONS.filter((m) => m.version <= k).map((m) => m.version));
    expect(await runMigrations(db)).toBe(CURRENT_SCHEMA_VERSION);
    expect(await versions(db)).toEqual(ALL_VERSIONS);
    const columns = await db.all<{ name: string }>("SELECT name FROM pragma_table_info('products')");
    expect(columns.map((c) => c.name)).toContain("image");
    // migration 8 ran exactly once, whatever the starting version
    expect((await db.get<{ n: number }>("SELECT COUNT(*) AS n FROM audit_log"))?.n).toBe(1);
  });

  it("apply only the missing steps to a version 3 image and nothing to a current one", async () => {
    const db = await openDatabase({ data: await imageAt(3) });
    await db.exec(`
      INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'm', 'M', 'x', 'manager');
      INSERT INTO customers (name, balance) VALUES ('owes', 1500), ('clear', 0);
      INSERT INTO suppliers (name, balance) VALUES ('owed', -200);
      INSERT INTO purchases (number, user_id, total, paid) VALUES ('PO-1', 1, 5000, 3000), ('PO-2', 1, 800, 900);
    `);
    const before = await db.get<{ n: number }>("SELECT COUNT(*) AS n FROM schema_migrations");
    expect(before?.n).toBe(3);
    await runMigrations(db);
    expect(await db.all("SELECT balance FROM customers")).toEqual([{ balance: 0 }, { balance: 0 }]);
    expect(await db.all("SELECT balance FROM suppliers")).toEqual([{ balance: 0 }]);
    expect(await db.all("SELECT number, paid FROM purchases ORDER BY number")).toEqual([
      { number: "PO-1", paid: 5000 },
      { number: "PO-2", paid: 900 },
    ]);
    // an up-to-date database is left alone
    const image = await db.snapshot();
    const again = await openDatabase({ data: image });
    expect(await runMigrations(again)).toBe(CURRENT_SCHEMA_VERSION);
    expect((await again.get<{ n: number }>("SELECT COUNT(*) AS n FROM audit_log"))?.n).toBe(1);
  });

  it("add the payments look-up index to a stored image once, and only on the current schema", async () => {
    const stored = await openDatabase({ data: await imageAt(CURRENT_SCHEMA_VERSION) });
    await stored.exec("DROP INDEX idx_payments_invoice");
    const image = await stored.snapshot();

    const reopened = await openDatabase({ data: image });
    expect(await runMigrations(reopened)).toBe(CURRENT_SCHEMA_VERSION);
    const plan = await reopened.all<{ detail: string }>(
      "EXPLAIN QUERY PLAN SELECT * FROM invoice_payments WHERE invoice_id = ?",
      [1],
    );
    expect(plan.map((r) => r.detail).join(" ")).toContain("idx_payments_invoice");

    let writes = 0;
    const again = await openDatabase({ data: await reopened.snapshot(), onWrite: () => writes++ });
    await runMigrations(again);
    expect(writes).toBe(0); // a current image: nothing to write, nothing to save

    const old = await openDatabase({ data: await imageAt(3) });
    await runMigrations(old, 3);
    expect(await names(old, "index")).not.toContain("idx_payments_invoice");
  });

  it("open an image of a newer release unchanged", async () => {
    const db = await freshDb();
    await db.run("INSERT INTO schema_migrations (version) VALUES (99)");
    const newer = await openDatabase({ data: await db.snapshot() });
    expect(await runMigrations(newer)).toBe(99);
    expect(await versions(newer)).toEqual([...ALL_VERSIONS, 99]);
  });

  it("roll a failing migration back and keep the earlier ones", async () => {
    const db = await openDatabase({ data: await imageAt(3) });
    await db.exec("CREATE TABLE devices (id INTEGER PRIMARY KEY)"); // makes migration 4 fail
    await expect(runMigrations(db)).rejects.toThrow(/devices already exists/);
    expect(await versions(db)).toEqual([1, 2, 3]);
  });
});

describe("schema rules", () => {
  async function withSale(): Promise<Database> {
    const db = await freshDb();
    await seedDocuments(db, (q) => q.exec(`
      INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'Ali', 'Ali', 'x', 'manager');
      INSERT INTO users (id, username, display_name, password_hash, role) VALUES (2, 'sara', 'Sara', 'x', 'cashier');
      INSERT INTO products (id, sku, name, price_sell) VALUES (1, 'P1', 'Tea', 500);
      INSERT INTO invoices (id, number, user_id, subtotal, vat_total, total, paid)
        VALUES (1, 'INV-20250301-000001', 1, 500, 25, 525, 1000);
      INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, line_total)
        VALUES (1, 1, 'Tea', 1000, 500, 500);
    `));
    return db;
  }

  it.each([
    ["UPDATE invoices SET notes = 'x' WHERE id = 1", "invoices are immutable"],
    ["UPDATE invoices SET status = 'void', total = 0 WHERE id = 1", "invoices are immutable"],
    ["UPDATE invoices SET status = 'void', number = 'INV-X' WHERE id = 1", "invoices are immutable"],
    ["DELETE FROM invoices", "invoices cannot be deleted"],
    ["UPDATE invoice_items SET qty = 2000", "invoice items are immutable"],
    ["DELETE FROM invoice_items", "invoice items cannot be deleted"],
    ["UPDATE audit_log SET action = 'x'", "audit_log is append-only"],
    ["DELETE FROM audit_log", "audit_log is append-only"],
    ["INSERT INTO users (username, display_name, password_hash, role) VALUES ('ali', 'a', 'x', 'cashier')", "UNIQUE"],
    ["INSERT INTO users (username, display_name, password_hash, role) VALUES ('z', 'z', 'x', 'boss')", "CHECK"],
    ["INSERT INTO purchases (number, user_id, total, paid) VALUES ('PO-9', 9, 1, 1)", "FOREIGN KEY"],
    ["UPDATE products SET warranty_months = 601", "CHECK"],
    ["UPDATE products SET image = printf('%.*c', 200001, 'x')", "CHECK"],
  ])("%s aborts with %s", async (sql, message) => {
    const db = await withSale();
    await expect(db.run(sql)).rejects.toThrow(message);
  });

  it("lets a completed invoice become void once, with its figures unchanged", async () => {
    const db = await withSale();
    expect((await db.run("UPDATE invoices SET status = 'void' WHERE id = 1")).changes).toBe(1);
    await expect(db.run("UPDATE invoices SET status = 'completed' WHERE id = 1")).rejects.toThrow(
      "invoices are immutable",
    );
  });

  it("allows one open shift per user and freezes closed shifts", async () => {
    const db = await withSale();
    const open = "INSERT INTO shifts (opened_by, opened_at, opening_float) VALUES (?, '2025-03-01T05:00:00.000Z', 0)";
    await db.run(open, [1]);
    await db.run(open, [2]);
    await expect(db.run(open, [1])).rejects.toThrow("shift already open");
    await db.run("UPDATE shifts SET closed_at = '2025-03-01T12:00:00.000Z', counted_cash = 0 WHERE opened_by = 1");
    await expect(db.run("UPDATE shifts SET notes = 'x' WHERE opened_by = 1")).rejects.toThrow("shift is closed");
    await expect(db.run("DELETE FROM shifts WHERE opened_by = 2")).rejects.toThrow("shifts cannot be deleted");
    await db.run(open, [1]); // closed shifts do not block a new one
  });

  it("keeps a drawer move to its user's open shift and never changes it", async () => {
    const db = await withSale();
    await db.run("INSERT INTO shifts (id, opened_by, opened_at, opening_float) VALUES (1, 2, '2025-03-01T05:00:00.000Z', 0)");
    const move = "INSERT INTO drawer_moves (shift_id, user_id, direction, amount, reason, created_at) VALUES (1, ?, 'out', 500, 'Tea boy', 'x')";
    await expect(db.run(move, [1])).rejects.toThrow("shift is closed");
    await db.run(move, [2]);
    await expect(db.run("UPDATE drawer_moves SET amount = 1")).rejects.toThrow("drawer moves are immutable");
    await expect(db.run("DELETE FROM drawer_moves")).rejects.toThrow("drawer moves cannot be deleted");
    await expect(db.run("INSERT OR REPLACE INTO drawer_moves SELECT * FROM drawer_moves")).rejects.toThrow("drawer moves are immutable");
    await db.run("UPDATE shifts SET closed_at = '2025-03-01T12:00:00.000Z' WHERE id = 1");
    await expect(db.run(move, [2])).rejects.toThrow("shift is closed");
  });

  it("refuses any second open shift under the version 2 trigger", async () => {
    const db = await openDatabase({ data: await imageAt(2) });
    await db.exec(`INSERT INTO users (id, username, display_name, password_hash, role) VALUES
      (1, 'a', 'a', 'x', 'manager'), (2, 'b', 'b', 'x', 'cashier')`);
    await db.run("INSERT INTO shifts (opened_by, opened_at, opening_float) VALUES (1, 'x', 0)");
    await expect(db.run("INSERT INTO shifts (opened_by, opened_at, opening_float) VALUES (2, 'x', 0)")).rejects.toThrow(
      "shift already open",
    );
  });

  it.each([
    ["2025-03-01", true],
    ["2025-13-01", true], // the pattern tests digit classes only
    [null, true],
    ["25-1-1", false],
    ["2025/03/01", false],
  ])("a batch expiry of %s passes the check: %s", async (expiry, ok) => {
    const db = await withSale();
    await db.exec("INSERT INTO purchases (id, number, user_id, total, paid) VALUES (1, 'PO-1', 1, 500, 500)");
    const insert = db.run(
      "INSERT INTO purchase_items (purchase_id, product_id, qty, unit_cost, line_total, expiry) VALUES (1, 1, 1000, 500, 500, ?)",
      [expiry],
    );
    if (ok) await expect(insert).resolves.toMatchObject({ changes: 1 });
    else await expect(insert).rejects.toThrow("CHECK");
  });

  it("fills timestamp defaults in the 24-character UTC shape", async () => {
    const db = await withSale();
    const row = await db.get<{ created_at: string }>("SELECT created_at FROM invoices");
    expect(row?.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("keep a sale line stored before English names were kept without one", async () => {
    const db = await openDatabase({ data: await imageAt(10) });
    await db.exec(`
      INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'm', 'M', 'x', 'manager');
      INSERT INTO products (id, sku, name, name_ar, price_sell) VALUES (1, 'T', 'Tea', 'شاي', 100);
      INSERT INTO invoices (id, number, user_id, subtotal, vat_total, total, paid) VALUES (1, 'INV-1', 1, 100, 0, 100, 100);
      INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, line_total) VALUES (1, 1, 'شاي', 1000, 100, 100);
    `);
    await runMigrations(db);
    expect(await db.all("SELECT name, name_en FROM invoice_items")).toEqual([{ name: "شاي", name_en: null }]);
  });
});
