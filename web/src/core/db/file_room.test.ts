// The room the engine's file array gets at load: a database growing into it
// writes its new pages into that same array (no copy of the whole file),
// and growing past it still leaves a sound database.
import { describe, expect, it } from "vitest";
import { loadEngine } from "./engine";
import { withRoom } from "./file_room";

/** Rows of 2 KB each, `n` of them. */
const rows = (n: number) =>
  `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n}) INSERT INTO t (b) SELECT randomblob(2000) FROM n`;

async function image(): Promise<Uint8Array> {
  const { SQL } = await loadEngine();
  const db = new SQL.Database();
  db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
  db.exec(rows(200));
  const bytes = db.export();
  db.close();
  return bytes;
}

describe("the database file's room to grow", () => {
  it("is taken by the engine's load: new pages land in the reserved array", async () => {
    const { SQL } = await loadEngine();
    const base = await image();
    const arrays: Uint8Array[] = [];
    const db = new SQL.Database(withRoom(base, 256 * 1024, (array) => arrays.push(array)));
    try {
      expect(arrays).toHaveLength(1);
      expect(arrays[0]!.length).toBe(base.length + 256 * 1024);
      db.exec(rows(50)); // about 100 KB past the old end, inside the room
      const after = db.export();
      expect(after.length).toBeGreaterThan(base.length + 64 * 1024);
      // The engine still writes into the array it made at load: its pages past
      // the old end are the exported ones (a copy elsewhere would leave zeros).
      const grown = arrays[0]!.subarray(base.length, after.length);
      expect(grown.some((b) => b !== 0)).toBe(true);
      expect(grown).toEqual(after.subarray(base.length));
    } finally {
      db.close();
    }
  });

  it("leaves the image it was given as it was, and growing past the room stays sound", async () => {
    const { SQL } = await loadEngine();
    const base = await image();
    const copy = base.slice();
    const db = new SQL.Database(withRoom(base, 8192));
    try {
      db.exec(rows(300)); // far past the room: the engine grows its array its own way
      expect(db.exec("PRAGMA integrity_check")[0]!.values[0]![0]).toBe("ok");
      const again = new SQL.Database(db.export());
      expect(again.exec("SELECT count(*) FROM t")[0]!.values[0]![0]).toBe(500);
      again.close();
    } finally {
      db.close();
    }
    expect(base).toEqual(copy);
  });
});
