import { beforeAll, describe, expect, it } from "vitest";
import { AppError, writeAudit } from "../base";
import type { Actor } from "../base";
import { openDatabase, runMigrations } from "../db";
import type { Database } from "../db";
import { clampLimit, dispatch, makeApi, registerOperations } from "./index";
import type { OpContext, OperationSet } from "./types";

const manager: Actor = { id: 1, username: "mona", display_name: "Mona", role: "manager", active: 1 };
const clock = () => new Date("2025-03-01T08:00:00.000Z");
const seen: OpContext[] = [];

const testOperations: OperationSet = {
  echo: (ctx, arg) => {
    seen.push(ctx);
    return { arg, now: ctx.clock().toISOString(), user: ctx.actor.username };
  },
  addAndFail: async ({ q, actor }, arg) => {
    await q.run("INSERT INTO categories (name) VALUES (?)", [String(arg)]);
    await writeAudit(q, actor.id, "create", "category", 1, { name: arg });
    throw new AppError("name_required");
  },
  addCategory: async ({ q }, arg) => (await q.run("INSERT INTO categories (name) VALUES (?)", [String(arg)])).lastId,
};

let db: Database;
let writes = 0;

beforeAll(async () => {
  registerOperations(testOperations);
  db = await openDatabase({ onWrite: () => writes++ });
  await runMigrations(db);
  await db.exec("INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'mona', 'Mona', 'x', 'manager')");
});

describe("dispatch", () => {
  it.each(["toString", "constructor", "__proto__", "hasOwnProperty", "valueOf", "nope", "", "ECHO"])(
    "refuses %j as forbidden without opening a transaction",
    async (name) => {
      const before = writes;
      await expect(dispatch(db, { actor: manager, clock }, name, 1)).rejects.toMatchObject({
        name: "AppError",
        code: "forbidden",
      });
      expect(writes).toBe(before);
    },
  );

  it("refuses a call without an actor", async () => {
    await expect(dispatch(db, { actor: null as unknown as Actor, clock }, "echo")).rejects.toMatchObject({
      code: "forbidden",
    });
  });

  it("passes actor, clock and a transaction's query object, and commits", async () => {
    const before = writes;
    expect(await dispatch(db, { actor: manager, clock }, "echo", { a: 1 })).toEqual({
      arg: { a: 1 },
      now: "2025-03-01T08:00:00.000Z",
      user: "mona",
    });
    expect(Object.keys(seen[seen.length - 1]).sort()).toEqual(["actor", "clock", "q"]);
    expect(writes).toBe(before + 1);
  });

  it("rolls back everything of a failing operation, its audit entry included, and passes the error on", async () => {
    const audits = await db.get("SELECT COUNT(*) AS n FROM audit_log");
    const error = await dispatch(db, { actor: manager, clock }, "addAndFail", "Tea").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AppError);
    expect((error as AppError).code).toBe("name_required");
    expect(await db.all("SELECT * FROM categories WHERE name = 'Tea'")).toEqual([]);
    expect(await db.get("SELECT COUNT(*) AS n FROM audit_log")).toEqual(audits);
  });

  it("serves the operations of a user through api.<name>", async () => {
    const api = makeApi(db, manager, clock);
    const id = await api.addCategory("Drinks");
    expect(await db.get("SELECT name FROM categories WHERE id = ?", [id])).toEqual({ name: "Drinks" });
    expect(await api.echo(5)).toMatchObject({ arg: 5, user: "mona" });
    // not a thenable, and no inherited names
    expect("then" in api).toBe(false);
    expect(api.toString).toBeUndefined();
    expect(await Promise.resolve(api)).toBe(api);
  });
});

describe("registerOperations", () => {
  it("ignores the same set twice but refuses a name taken by another set", () => {
    expect(() => registerOperations(testOperations)).not.toThrow();
    expect(() => registerOperations({ echo: () => 1 })).toThrow(/echo/);
  });

  it("registers nothing of a set that clashes", async () => {
    expect(() => registerOperations({ freshName: () => 1, echo: () => 2 })).toThrow();
    await expect(dispatch(db, { actor: manager, clock }, "freshName")).rejects.toMatchObject({ code: "forbidden" });
  });
});

describe("clampLimit", () => {
  it.each([
    [5000, 1000, 1000],
    [50, 1000, 50],
    [1, 500, 1],
    [0, 1000, undefined],
    [-1, 1000, undefined],
    [2.5, 1000, undefined],
    [Number.NaN, 1000, undefined],
    [Infinity, 1000, undefined],
    [2 ** 53, 1000, undefined],
    ["10", 1000, undefined],
    [null, 1000, undefined],
    [undefined, 1000, undefined],
  ])("clampLimit(%s, %s) = %s", (value, max, expected) => {
    expect(clampLimit(value, max)).toBe(expected);
  });
});
