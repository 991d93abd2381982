// The handle's change records: one per committed change of the stored file,
// none for a rollback, a read or TEMP data; the image they compose is the
// engine's own; and a commit is answered only once its record is durable.
import { describe, expect, it } from "vitest";
import { openDatabase } from "./database";
import { runMigrations } from "./migrations";
import type { ChangeRecord } from "./types";

/** The image after the records, on `base` (as the host composes it). */
function compose(base: Uint8Array, records: ChangeRecord[]): Uint8Array {
  let image = base;
  for (const r of records) {
    const next = new Uint8Array(r.size);
    next.set(image.subarray(0, Math.min(r.size, image.length)));
    for (const range of r.ranges) {
      if (range.offset < r.size) next.set(range.bytes.subarray(0, r.size - range.offset), range.offset);
    }
    image = next;
  }
  return image;
}

/** Header fields export() writes its own way: format bytes, change counter, schema cookie, version. */
const EXPORT_REWRITES: [number, number][] = [[18, 20], [24, 28], [40, 44], [92, 96]];

/** Bytes of two images that differ, leaving out what export() rewrites in the header. */
function differing(a: Uint8Array, b: Uint8Array): number {
  if (a.length !== b.length) return Math.max(a.length, b.length);
  let n = 0;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i] && !EXPORT_REWRITES.some(([from, to]) => i >= from && i < to)) n++;
  }
  return n;
}

/** Rows 1..3000 to select from. */
const N = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) ";

async function journaled(data?: Uint8Array) {
  const records: ChangeRecord[] = [];
  const db = await openDatabase({ data, journal: { append: async (r) => void records.push(r) } });
  return { db, records };
}

describe("commit journal", () => {
  it("records committed changes only, and they compose the engine's image", async () => {
    const seed = await openDatabase();
    await runMigrations(seed);
    const base = await seed.snapshot();
    await seed.close();
    const { db, records } = await journaled(base);
    expect(db.journaled).toBe(true);

    await db.tx(async (q) => {
      await q.run("INSERT INTO sequences (name, value) VALUES ('invoice', 41)");
      await q.run("INSERT INTO products (sku, name, price_sell) VALUES ('A', 'Tea', 100)");
    });
    expect(records).toHaveLength(1);
    expect(records[0]!.counters).toEqual({ invoice: 41 });

    const cases: [string, () => Promise<unknown>][] = [
      ["a rollback", () => db.tx(async (q) => {
        await q.run(N + "INSERT INTO products (sku, name, price_sell) SELECT 'B' || i, zeroblob(3000), 1 FROM n WHERE i <= 200");
        throw new Error("refused");
      }).catch(() => undefined)],
      ["a read", () => db.tx((q) => q.all("SELECT * FROM products"))],
      ["TEMP data", () => db.backgroundTx((q) => q.exec("CREATE TEMP TABLE IF NOT EXISTS x (a); INSERT INTO x VALUES (1)"))],
      ["a failed statement", () => db.run("INSERT INTO products (sku, name, price_sell) VALUES ('A', 'again', 1)").catch(() => undefined)],
    ];
    for (const [what, run] of cases) {
      await run();
      expect(records, what).toHaveLength(1);
    }

    // Many changes, a large one spilling pages before its commit among them.
    await db.exec("UPDATE products SET name = 'Green tea' WHERE sku = 'A'");
    await db.tx((q) => q.run(N + "INSERT INTO products (sku, name, price_sell) SELECT 'C' || i, hex(randomblob(1500)), 1 FROM n"));
    await db.tx((q) => q.run("DELETE FROM products WHERE sku LIKE 'C%' AND rowid % 2 = 0"));
    await db.exec("VACUUM");
    expect(records).toHaveLength(5);
    expect(differing(compose(base, records), await db.snapshot())).toBe(0);
  });

  it("keeps a small change small: a few byte ranges, not whole pages", async () => {
    const { db, records } = await journaled();
    await runMigrations(db);
    await db.tx((q) => q.run(N + "INSERT INTO products (sku, name, price_sell) SELECT 'P' || i, 'Item ' || i, 100 FROM n WHERE i <= 2000"));
    records.length = 0;
    await db.tx((q) => q.run("UPDATE products SET stock_qty = stock_qty - 1000 WHERE sku = 'P1500'"));
    const bytes = records[0]!.ranges.reduce((sum, r) => sum + r.bytes.length, 0);
    expect(bytes).toBeLessThan(512); // of a 4096-byte page
  });

  it("answers a commit, and every read after it, only once its record is durable", async () => {
    let release: () => void = () => undefined;
    const db = await openDatabase({ journal: { append: () => new Promise<void>((resolve) => (release = resolve)) } });
    const states: string[] = [];
    const write = db.tx((q) => q.exec("CREATE TABLE t (a)")).then(() => states.push("write"));
    const read = db.tx((q) => q.all("SELECT 1")).then(() => states.push("read"));
    await new Promise((r) => setTimeout(r, 20));
    expect(states).toEqual([]);
    release();
    await Promise.all([write, read]);
    expect(states).toEqual(["write", "read"]);
  });

  it("fails a commit whose record could not be made durable", async () => {
    const db = await openDatabase({ journal: { append: () => Promise.reject(new Error("disk full")) } });
    await expect(db.exec("CREATE TABLE t (a)")).rejects.toThrow("disk full");
    // A read after it is not held hostage by that failure.
    await expect(db.tx((q) => q.all("SELECT 1 AS x"))).resolves.toEqual([{ x: 1 }]);
  });
});
