import { describe, expect, it } from "vitest";
import { openDatabase, runMigrations } from "../db";
import { writeAudit } from "./audit";

describe("writeAudit", () => {
  it("appends a row with the diff as JSON, or NULL without one", async () => {
    const db = await openDatabase();
    await runMigrations(db);
    await db.exec("INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'm', 'M', 'x', 'manager')");
    await db.tx(async (q) => {
      await writeAudit(q, 1, "update", "settings", null, { default_vat_bp: [500, 0] });
      await writeAudit(q, null, "restore", "database", undefined);
    });
    const rows = await db.all("SELECT user_id, action, entity, entity_id, diff, created_at FROM audit_log WHERE id > 1 ORDER BY id");
    expect(rows).toEqual([
      { user_id: 1, action: "update", entity: "settings", entity_id: null, diff: '{"default_vat_bp":[500,0]}', created_at: expect.stringMatching(/Z$/) },
      { user_id: null, action: "restore", entity: "database", entity_id: null, diff: null, created_at: expect.stringMatching(/Z$/) },
    ]);
  });

  it("disappears with a transaction that fails after writing it", async () => {
    const db = await openDatabase();
    await runMigrations(db);
    await expect(
      db.tx(async (q) => {
        await writeAudit(q, null, "create", "product", 1, { sku: "A" });
        throw new Error("later step failed");
      }),
    ).rejects.toThrow("later step failed");
    expect(await db.get("SELECT COUNT(*) AS n FROM audit_log")).toEqual({ n: 1 }); // only the migration's entry
  });
});
