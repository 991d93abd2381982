import { beforeAll, describe, expect, it } from "vitest";
import { AppError, writeAudit } from "../base";
import type { Actor } from "../base";
import { openDatabase, runMigrations } from "../db";
import type { Database } from "../db";
import { clampLimit, dispatch, dispatchStation, registerOperations } from "./index";
import type { OpContext, OperationEntry } from "./types";

const manager: Actor = { id: 1, username: "mona", display_name: "Mona", role: "manager", active: 1 };
const clock = () => new Date("2025-03-01T08:00:00.000Z");
const seen: OpContext[] = [];

const testOperations: Record<string, OperationEntry> = {
  echo: {
    access: "signed_in",
    run: (ctx: OpContext, arg: unknown) => {
      seen.push(ctx);
      return { arg, now: ctx.clock().toISOString(), user: ctx.actor.username, role: ctx.actor.role };
    },
  },
  addAndFail: {
    access: "signed_in",
    run: async ({ q, actor }: OpContext, arg: unknown) => {
      await q.run("INSERT INTO categories (name) VALUES (?)", [String(arg)]);
      await writeAudit(q, actor.id, "create", "category", 1, { name: arg });
      throw new AppError("name_required");
    },
  },
  reportsOnly: { access: "reports", run: () => "figures" },
  ownRule: { access: "service", run: () => "checked inside" },
  stationOnly: { access: "station", run: ({ clock }, arg) => ({ arg, now: clock().toISOString() }) },
};

let db: Database;
let writes = 0;

beforeAll(async () => {
  registerOperations(testOperations);
  db = await openDatabase({ onWrite: () => writes++ });
  await runMigrations(db);
  await db.exec(`INSERT INTO users (id, username, display_name, password_hash, role) VALUES
    (1, 'mona', 'Mona', 'x', 'manager'), (2, 'karim', 'Karim', 'x', 'cashier')`);
});

const as = (id: number, role: Actor["role"] = "manager"): Actor => ({ id, username: "stale", display_name: "", role, active: 1 });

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

  it("passes actor, clock and a transaction's query object, and commits; an operation that only read asks for no save", async () => {
    const before = writes;
    expect(await dispatch(db, { actor: manager, clock }, "echo", { a: 1 })).toEqual({
      arg: { a: 1 },
      now: "2025-03-01T08:00:00.000Z",
      user: "mona",
      role: "manager",
    });
    expect(Object.keys(seen[seen.length - 1]).sort()).toEqual(["actor", "clock", "q"]);
    expect(writes).toBe(before);
  });

  it("rolls back everything of a failing operation, its audit entry included, and passes the error on", async () => {
    const audits = await db.get("SELECT COUNT(*) AS n FROM audit_log");
    const error = await dispatch(db, { actor: manager, clock }, "addAndFail", "Tea").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AppError);
    expect((error as AppError).code).toBe("name_required");
    expect(await db.all("SELECT * FROM categories WHERE name = 'Tea'")).toEqual([]);
    expect(await db.get("SELECT COUNT(*) AS n FROM audit_log")).toEqual(audits);
  });

  it("checks the access of the table against the user as stored now, not as signed in", async () => {
    // A record from sign-in that still says manager: the stored role decides.
    expect(await dispatch(db, { actor: as(2, "manager"), clock }, "echo")).toMatchObject({ user: "karim", role: "cashier" });
    await expect(dispatch(db, { actor: as(2, "manager"), clock }, "reportsOnly")).rejects.toMatchObject({ code: "forbidden" });
    expect(await dispatch(db, { actor: as(1), clock }, "reportsOnly")).toBe("figures");
    expect(await dispatch(db, { actor: as(2), clock }, "ownRule")).toBe("checked inside");
    await db.run("UPDATE users SET role = 'manager' WHERE id = 2");
    expect(await dispatch(db, { actor: as(2, "cashier"), clock }, "reportsOnly")).toBe("figures");
    await db.run("UPDATE users SET role = 'cashier' WHERE id = 2");
  });

  it.each([
    ["disabled", "UPDATE users SET active = 0 WHERE id = 2", 2],
    ["removed", "DELETE FROM users WHERE id = 2", 2],
    ["never known", "SELECT 1", 99],
  ])("ends the session of a user who is %s", async (_, change, id) => {
    await db.run("INSERT OR REPLACE INTO users (id, username, display_name, password_hash, role) VALUES (2, 'karim', 'Karim', 'x', 'cashier')");
    await db.run(change);
    const before = writes;
    await expect(dispatch(db, { actor: as(id, "cashier"), clock }, "echo")).rejects.toMatchObject({ code: "session_expired" });
    expect(writes).toBe(before);
    await db.run("INSERT OR REPLACE INTO users (id, username, display_name, password_hash, role) VALUES (2, 'karim', 'Karim', 'x', 'cashier')");
  });

  it("keeps the station's own operations apart from the users' ones", async () => {
    await expect(dispatch(db, { actor: as(1), clock }, "stationOnly")).rejects.toMatchObject({ code: "forbidden" });
    expect(await dispatchStation(db, clock, "stationOnly", 7)).toEqual({ arg: 7, now: "2025-03-01T08:00:00.000Z" });
    for (const name of ["echo", "toString", "nope"]) {
      await expect(dispatchStation(db, clock, name)).rejects.toMatchObject({ code: "forbidden" });
    }
  });
});

describe("registerOperations", () => {
  it("ignores the same set twice but refuses a name taken by another set", () => {
    expect(() => registerOperations(testOperations)).not.toThrow();
    expect(() => registerOperations({ echo: { access: "signed_in", run: () => 1 } })).toThrow(/echo/);
  });

  it("registers nothing of a set that clashes", async () => {
    const one = { access: "signed_in", run: () => 1 } as const;
    expect(() => registerOperations({ freshName: one, echo: one })).toThrow();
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
