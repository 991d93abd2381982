import { describe, expect, it } from "vitest";
import { openDatabase } from "./database";
import { FifoLock } from "./fifo_lock";

async function openCounting() {
  let writes = 0;
  const db = await openDatabase({ onWrite: () => writes++ });
  await db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL, p INTEGER REFERENCES t(id))");
  return { db, writes: () => writes };
}

describe("database handle", () => {
  it("reads rows as column objects and reports changes and the last id", async () => {
    const { db } = await openCounting();
    expect(await db.run("INSERT INTO t (v) VALUES (?)", ["a"])).toEqual({ changes: 1, lastId: 1 });
    await db.run("INSERT INTO t (v, p) VALUES (?, ?)", ["b", 1]);
    expect(await db.all("SELECT id, v, p FROM t ORDER BY id")).toEqual([
      { id: 1, v: "a", p: null },
      { id: 2, v: "b", p: 1 },
    ]);
    expect(await db.get("SELECT v FROM t WHERE id = ?", [2])).toEqual({ v: "b" });
    expect(await db.get("SELECT v FROM t WHERE id = ?", [9])).toBeUndefined();
  });

  it("hands each row to a callback as an array, in order, and frees the statement when the callback throws", async () => {
    const { db } = await openCounting();
    await db.run("INSERT INTO t (v) VALUES ('a'), ('b'), ('c')");
    const seen: unknown[] = [];
    await db.each("SELECT id, v, p FROM t WHERE id >= ? ORDER BY id", [2], (row) => seen.push(row));
    expect(seen).toEqual([
      [2, "b", null],
      [3, "c", null],
    ]);
    const stopped: unknown[] = [];
    await expect(
      db.tx((q) =>
        q.each("SELECT v FROM t ORDER BY id", [], (row) => {
          stopped.push(row[0]);
          throw new Error("enough");
        }),
      ),
    ).rejects.toThrow("enough");
    expect(stopped).toEqual(["a"]);
    // A statement left open would keep the table busy: dropping it proves it was freed.
    await db.exec("DROP TABLE t");
    await expect(db.each("NOT SQL", [], () => {})).rejects.toThrow();
  });

  it("notifies onWrite exactly as the rules say", async () => {
    const { db, writes } = await openCounting();
    const base = writes(); // the CREATE through exec
    expect(base).toBe(1);
    await db.run("INSERT INTO t (v) VALUES ('a')");
    expect(writes()).toBe(2);
    // an UPDATE that matches nothing: 0 changes even right after a modifying statement
    expect((await db.run("UPDATE t SET v = 'x' WHERE id = 99")).changes).toBe(0);
    expect((await db.run("SELECT * FROM t")).changes).toBe(0);
    await db.all("SELECT * FROM t");
    await db.get("SELECT * FROM t");
    await db.snapshot();
    expect(writes()).toBe(2);
    await db.tx(async (q) => {
      await q.run("INSERT INTO t (v) VALUES ('b')");
      await q.run("INSERT INTO t (v) VALUES ('c')");
    });
    expect(writes()).toBe(3); // once per commit, not per statement
    // Reads leave the image as it was: a read-only commit, an UPDATE that
    // matches nothing and DDL that finds its object all notify nothing.
    await db.tx((q) => q.all("SELECT * FROM t"));
    await db.tx((q) => q.run("UPDATE t SET v = 'x' WHERE id = 99"));
    await db.exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY)");
    expect(writes()).toBe(3);
    await expect(db.tx(async () => Promise.reject(new Error("no")))).rejects.toThrow("no");
    expect(writes()).toBe(3);
    // A change of the schema alone, inside a transaction, is a write.
    await db.tx((q) => q.exec("CREATE INDEX t_v ON t(v)"));
    expect(writes()).toBe(4);
    // TEMP objects are not in the image: building them in the background is never a write.
    const count = db.changeCount;
    await db.backgroundTx(async (q) => {
      await q.exec("CREATE TEMP TABLE scratch (n INTEGER)");
      await q.run("INSERT INTO scratch VALUES (1)");
    });
    expect(writes()).toBe(4);
    expect(db.changeCount).toBe(count);
    expect(await db.get("SELECT n FROM scratch")).toEqual({ n: 1 });
  });

  it("reuses prepared statements across a schema change, a failed run and a nested use of the same text", async () => {
    const { db } = await openCounting();
    await db.run("INSERT INTO t (v) VALUES ('a')");
    expect(await db.all("SELECT * FROM t")).toEqual([{ id: 1, v: "a", p: null }]);
    await db.exec("ALTER TABLE t ADD COLUMN w INTEGER NOT NULL DEFAULT 7");
    expect(await db.all("SELECT * FROM t")).toEqual([{ id: 1, v: "a", p: null, w: 7 }]);
    const insert = "INSERT INTO t (v, p) VALUES (?, ?)";
    await expect(db.run(insert, ["x", 99])).rejects.toThrow(/FOREIGN KEY/);
    expect(await db.run(insert, ["b", 1])).toEqual({ changes: 1, lastId: 2 });
    const pairs: string[] = [];
    await db.tx(async (q) => {
      const inner: Promise<unknown>[] = [];
      await q.each("SELECT v FROM t ORDER BY id", [], (row) => {
        inner.push(q.all<{ v: string }>("SELECT v FROM t ORDER BY id").then((rows) => pairs.push(`${String(row[0])}:${rows.length}`)));
      });
      await Promise.all(inner);
    });
    expect(pairs).toEqual(["a:2", "b:2"]);
  });

  it("a failing tx leaves nothing and the next queued call runs", async () => {
    const { db } = await openCounting();
    await db.run("INSERT INTO t (v) VALUES ('keep')");
    const failing = db.tx(async (q) => {
      await q.run("INSERT INTO t (v) VALUES ('gone')");
      await q.run("UPDATE t SET v = 'changed'");
      await q.run("INSERT INTO t (v, p) VALUES ('bad', 42)"); // foreign key violation
    });
    const next = db.all("SELECT v FROM t");
    await expect(failing).rejects.toThrow(/FOREIGN KEY/);
    expect(await next).toEqual([{ v: "keep" }]);
    // the handle still takes new transactions
    await db.tx((q) => q.run("INSERT INTO t (v) VALUES ('after')"));
    expect((await db.all("SELECT v FROM t")).length).toBe(2);
  });

  it("runs interleaved calls one at a time in call order", async () => {
    const { db } = await openCounting();
    const order: string[] = [];
    const slow = db.tx(async (q) => {
      order.push("tx start");
      await new Promise((r) => setTimeout(r, 20));
      await q.run("INSERT INTO t (v) VALUES ('tx')");
      order.push("tx end");
    });
    const read = db.all("SELECT v FROM t").then((rows) => order.push(`read ${rows.length}`));
    const write = db.run("INSERT INTO t (v) VALUES ('run')").then(() => order.push("run"));
    const failing = db.exec("NOT SQL").catch(() => order.push("failed"));
    const last = db.get<{ n: number }>("SELECT COUNT(*) AS n FROM t").then((r) => order.push(`count ${r?.n}`));
    await Promise.all([slow, read, write, failing, last]);
    expect(order).toEqual(["tx start", "tx end", "read 1", "run", "failed", "count 2"]);
  });

  it("refuses the query object once its transaction has ended", async () => {
    const { db } = await openCounting();
    let kept: import("./types").Query | undefined;
    await db.tx(async (q) => {
      kept = q;
    });
    await expect(kept!.run("INSERT INTO t (v) VALUES ('late')")).rejects.toThrow("transaction has ended");
  });

  it("keeps foreign keys on after a snapshot and reopens the image", async () => {
    const { db } = await openCounting();
    await db.run("INSERT INTO t (v) VALUES ('a')");
    const image = await db.snapshot();
    expect(new TextDecoder().decode(image.subarray(0, 16))).toBe("SQLite format 3\0");
    await expect(db.run("INSERT INTO t (v, p) VALUES ('x', 77)")).rejects.toThrow(/FOREIGN KEY/);
    expect(await db.run("INSERT INTO t (v, p) VALUES ('b', 1)")).toEqual({ changes: 1, lastId: 2 });

    const copy = await openDatabase({ data: image });
    expect(await copy.all("SELECT v FROM t")).toEqual([{ v: "a" }]);
    expect(await copy.get("PRAGMA foreign_keys")).toEqual({ foreign_keys: 1 });
  });

  it("treats an empty image as a new database and fails on a damaged one", async () => {
    const empty = await openDatabase({ data: new Uint8Array() });
    expect(await empty.all("SELECT name FROM sqlite_master")).toEqual([]);
    await expect(openDatabase({ data: new TextEncoder().encode("not a database at all, really") })).rejects.toThrow();
  });

  it("is unusable after close", async () => {
    const { db } = await openCounting();
    await db.close();
    await expect(db.all("SELECT 1")).rejects.toThrow("database is closed");
  });

  it("a throwing onWrite does not fail the committed write", async () => {
    const db = await openDatabase({
      onWrite: () => {
        throw new Error("listener");
      },
    });
    const quiet = console.error;
    console.error = () => {};
    try {
      await db.exec("CREATE TABLE x (a)");
      await db.tx((q) => q.run("INSERT INTO x VALUES (1)"));
    } finally {
      console.error = quiet;
    }
    expect(await db.get("SELECT a FROM x")).toEqual({ a: 1 });
  });
});

describe("FifoLock", () => {
  it("starts a task only after the earlier ones settle, failed or not", async () => {
    const lock = new FifoLock();
    const seen: number[] = [];
    const a = lock.run(async () => {
      await new Promise((r) => setTimeout(r, 10));
      seen.push(1);
      throw new Error("first");
    });
    const b = lock.run(() => {
      seen.push(2);
      return "b";
    });
    await expect(a).rejects.toThrow("first");
    expect(await b).toBe("b");
    expect(seen).toEqual([1, 2]);
  });
});
