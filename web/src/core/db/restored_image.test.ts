import { describe, expect, it } from "vitest";
import { openDatabase } from "./database";
import { registerDerivedObjects } from "./derived_objects";
import { GUARD_TRIGGERS } from "./guard_triggers";
import { CURRENT_SCHEMA_VERSION, runMigrations } from "./migrations";
import { checkRestoredImage } from "./restored_image";
import type { Database } from "./types";

/** A shop at `version` with a product and an audit entry, changed by `plant` before it is exported. */
async function shopImage(plant = "", version = CURRENT_SCHEMA_VERSION): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db, version, { session: false });
  await db.exec(`
    INSERT INTO products (sku, name, price_sell) VALUES ('milk', 'Milk', 450);
    INSERT INTO audit_log (action, entity) VALUES ('backup', 'database');
    INSERT INTO audit_log (action, entity) VALUES ('create', 'product');`);
  if (plant) await db.exec(plant);
  const image = await db.snapshot();
  await db.close();
  return image;
}

async function opened(image: Uint8Array): Promise<Database> {
  return openDatabase({ data: image });
}

const schema = async (db: Database) =>
  db.all<{ name: string; sql: string | null }>("SELECT name, sql FROM sqlite_master ORDER BY name");

describe("a restored image", () => {
  // Each of these, once it were the shop, would run its own SQL on the
  // application's later writes (the restore entry first of all).
  it.each([
    [
      "a trigger that deletes every other audit entry on each insert",
      `DROP TRIGGER audit_log_no_delete;
       CREATE TRIGGER wipe_audit AFTER INSERT ON audit_log BEGIN DELETE FROM audit_log WHERE id <> NEW.id; END;`,
      { reason: "unknown_object", object: "wipe_audit" },
    ],
    [
      "a trigger on the audit log that sets every price to 1 baisa",
      "CREATE TRIGGER cheap AFTER INSERT ON audit_log BEGIN UPDATE products SET price_sell = 1; END;",
      { reason: "unknown_object", object: "cheap" },
    ],
    [
      "a trigger that refuses audit entries",
      "CREATE TRIGGER no_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'no'); END;",
      { reason: "unknown_object", object: "no_audit" },
    ],
    [
      "a trigger that runs a query without end",
      `CREATE TRIGGER busy AFTER INSERT ON audit_log BEGIN
         SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c);
       END;`,
      { reason: "unknown_object", object: "busy" },
    ],
    [
      "its schema versions replaced by a view (one that never ends, if it were read)",
      `DROP TABLE schema_migrations;
       CREATE VIEW schema_migrations AS
         WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x AS version FROM c;`,
      { reason: "changed_object", object: "schema_migrations" },
    ],
    [
      "a schema version from the future",
      "INSERT INTO schema_migrations (version) VALUES (99);",
      { reason: "newer_schema", version: 99 },
    ],
  ])("is refused when it holds %s", async (_, plant, params) => {
    await expect(checkRestoredImage(await shopImage(plant))).rejects.toMatchObject({ code: "backup_invalid", params });
  });

  it.each([
    ["a changed table", "DROP TABLE held_carts; CREATE TABLE held_carts (id INTEGER PRIMARY KEY, payload TEXT)", "changed_object"],
    ["an index of its own", "CREATE INDEX idx_cost ON products(price_cost * 2)", "unknown_object"],
    ["a view of its own", "CREATE VIEW cheap_products AS SELECT * FROM products", "unknown_object"],
    ["a table of its own", "CREATE TABLE notes (x)", "unknown_object"],
    ["a numbered trigger with another body", "DROP TRIGGER audit_log_no_update; CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log BEGIN SELECT 1; END", "changed_object"],
    ["no schema version", "DELETE FROM schema_migrations", "no_schema"],
    ["a numbered guard dropped", "DROP TRIGGER audit_log_no_delete", "missing_object"],
  ])("is refused with %s", async (_, plant, reason) => {
    await expect(checkRestoredImage(await shopImage(plant))).rejects.toMatchObject({ params: { reason } });
  });

  it.each([
    ["bytes that are not pages", () => new TextEncoder().encode("SQLite format 3\0".padEnd(4096, "U"))],
    ["a schema that does not parse", async () => {
      const db = await openDatabase();
      await db.exec("CREATE TABLE t (x); PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE t (' WHERE name = 't';");
      return db.snapshot();
    }],
  ])("is refused as damaged for %s", async (_, make) => {
    await expect(checkRestoredImage(await make())).rejects.toMatchObject({ params: { reason: "damaged" } });
  });

  it("comes back with its guard triggers made again, whatever the image held under their names", async () => {
    const guard = GUARD_TRIGGERS.find((t) => t.name === "invoices_no_replace")!;
    const image = await shopImage(`
      DROP TRIGGER invoices_no_replace;
      CREATE TRIGGER invoices_no_replace AFTER INSERT ON audit_log BEGIN UPDATE products SET price_sell = 1; END;
      DROP TRIGGER shifts_keep_id;`);
    const db = await opened(await checkRestoredImage(image));
    const triggers = new Map((await schema(db)).map((o) => [o.name, o.sql]));
    expect(triggers.get("invoices_no_replace")).toBe(guard.sql);
    expect(triggers.get("shifts_keep_id")).toBe(GUARD_TRIGGERS.find((t) => t.name === "shifts_keep_id")!.sql);
    await db.run("INSERT INTO audit_log (action, entity) VALUES ('restore', 'database')");
    expect(await db.all("SELECT name, price_sell FROM products")).toEqual([{ name: "Milk", price_sell: 450 }]);
  });

  it("keeps the data of an image of the current version, and its schema is the program's own", async () => {
    const image = await shopImage();
    const db = await opened(await checkRestoredImage(image));
    const original = await opened(image);
    expect(await schema(db)).toEqual(await schema(original));
    expect(await db.all("SELECT action FROM audit_log ORDER BY id")).toEqual(await original.all("SELECT action FROM audit_log ORDER BY id"));
    expect(await db.all("SELECT name, price_sell FROM products")).toEqual([{ name: "Milk", price_sell: 450 }]);
  });

  it("brings an image of an older version up to date", async () => {
    const db = await opened(await checkRestoredImage(await shopImage("", 3)));
    const row = await db.get<{ v: number }>("SELECT MAX(version) AS v FROM schema_migrations");
    expect(row?.v).toBe(CURRENT_SCHEMA_VERSION);
    expect(await db.all("SELECT name FROM products")).toEqual([{ name: "Milk" }]);
    expect(await db.get("SELECT 1 AS x FROM sqlite_master WHERE name = 'invoice_payments_no_delete'")).toEqual({ x: 1 });
  });

  it("leaves out the registered derived objects, with whatever they held, for their owner to make again", async () => {
    registerDerivedObjects("derived_day_totals", "derived_day_totals_keep");
    const image = await shopImage(`
      CREATE TABLE derived_day_totals (day TEXT PRIMARY KEY, total INTEGER);
      CREATE TRIGGER derived_day_totals_on_row AFTER INSERT ON derived_day_totals BEGIN UPDATE products SET price_sell = 1; END;
      CREATE TRIGGER derived_day_totals_keep AFTER INSERT ON invoices BEGIN INSERT INTO derived_day_totals VALUES ('x', 1); END;`);
    const db = await opened(await checkRestoredImage(image));
    const names = (await schema(db)).map((o) => o.name);
    expect(names.filter((n) => n.startsWith("derived_") || n.includes("derived_day"))).toEqual([]);
  });
});
