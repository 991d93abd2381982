import { describe, expect, it } from "vitest";
import { openDatabase } from "./database";
import { timeRangeFilter } from "./time_range";

describe("timeRangeFilter", () => {
  it.each([
    [{}, [1, 2, 3]],
    [{ from: "2025-03-01T20:00:00.000Z" }, [2, 3]],
    [{ to: "2025-03-02T20:00:00.000Z" }, [1, 2]],
    [{ from: "2025-03-01T20:00:00.000Z", to: "2025-03-02T20:00:00.000Z" }, [2]],
    // An empty or non-text bound means no bound, never "nothing matches".
    [{ from: "", to: "" }, [1, 2, 3]],
    [{ from: 5, to: null }, [1, 2, 3]],
  ])("%j keeps rows %j (from inclusive, to exclusive)", async (range, ids) => {
    const db = await openDatabase();
    await db.exec(`CREATE TABLE t (id INTEGER PRIMARY KEY, created_at TEXT);
      INSERT INTO t VALUES (1, '2025-03-01T19:59:59.999Z'), (2, '2025-03-01T20:00:00.000Z'),
                           (3, '2025-03-02T20:00:00.000Z');`);
    const { where, params } = timeRangeFilter("created_at", range);
    const sql = `SELECT id FROM t${where.length ? ` WHERE ${where.join(" AND ")}` : ""} ORDER BY id`;
    expect((await db.all<{ id: number }>(sql, params)).map((r) => r.id)).toEqual(ids);
  });
});
