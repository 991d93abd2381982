import { describe, expect, it } from "vitest";
import type { Actor } from "../../core/base";
import type { Database } from "../../core/db/types";
import { dispatch } from "../../core/ops";
import { verifyPassword } from "./password_hash";
import { signIn } from "./sign_in";
import { openShop, userAuditActions as auditActions } from "../../testing/shop";
const clock = () => new Date("2025-03-01T08:00:00.000Z");

async function shop() {
  const { db, actors } = await openShop({ users: [
    { username: "#support", role: "admin" },
    { username: "sara", role: "manager", password: "sara-pass-1" },
    { username: "ali", role: "cashier", password: "ali-pass-1" },
  ] });
  const as = (actor: Actor) => (name: string, arg?: unknown) => dispatch(db, { actor, clock }, name, arg);
  return { db, sara: actors.sara, ali: actors.ali, support: actors["#support"], asSara: as(actors.sara), as };
}

const secrets = async (db: Database, id: number) =>
  db.get<{ password_hash: string; failed_attempts: number; locked_until: string | null }>(
    "SELECT password_hash, failed_attempts, locked_until FROM users WHERE id = ?",
    [id],
  );

describe("user management", () => {
  it("creates users with trimmed names, the display-name rule and an audit entry; the support account is never listed", async () => {
    const t = await shop();
    const made = await t.asSara("createUser", { username: "  علي.2 ", display_name: " ", password: "pass-word-9", role: "manager" });
    expect(made).toEqual({ id: 4, username: "علي.2", display_name: "علي.2", role: "manager", active: 1 });
    expect(await verifyPassword("pass-word-9", (await secrets(t.db, 4))!.password_hash)).toBe(true);
    expect((await auditActions(t.db)).at(-1)).toEqual({
      action: "create",
      user_id: t.sara.id,
      diff: JSON.stringify({ username: "علي.2", role: "manager" }),
    });
    expect(((await t.asSara("listUsers")) as Actor[]).map((u) => u.username)).toEqual(["sara", "علي.2", "ali"]);
  });

  it.each([
    ["a two-letter name", { username: "ab" }, "username_invalid"],
    ["a name with a space", { username: "a b c" }, "username_invalid"],
    ["a name with numbers that are not digits", { username: "ali²½" }, "username_invalid"],
    ["Ali when ali exists", { username: "Ali" }, "username_taken"],
    ["a short password", { password: "1234567" }, "password_short"],
    ["a 129-character password", { password: "x".repeat(129) }, "password_short"],
    ["the support role", { role: "admin" }, "forbidden"],
    ["an unknown role", { role: "boss" }, "invalid"],
    ["a missing key", { display_name: undefined }, "invalid"],
  ])("refuses to create %s", async (_, change, code) => {
    const t = await shop();
    const input: Record<string, unknown> = { username: "newbie", display_name: "N", password: "pass-word-9", role: "cashier", ...change };
    if (input.display_name === undefined) delete input.display_name;
    await expect(t.asSara("createUser", input)).rejects.toMatchObject({ code });
    expect(await t.db.get("SELECT COUNT(*) AS n FROM users")).toEqual({ n: 3 });
  });

  it("ignores letter case in every script, for new names, renames and sign-in", async () => {
    const t = await shop();
    const input = { display_name: "", password: "pass-word-9", role: "cashier" };
    const maria = (await t.asSara("createUser", { ...input, username: "мария" })) as Actor;
    await t.asSara("createUser", { ...input, username: "σοφία" });
    for (const username of ["МАРИЯ", "Мария", "ΣΟΦΊΑ"]) {
      await expect(t.asSara("createUser", { ...input, username })).rejects.toMatchObject({ code: "username_taken" });
    }
    await expect(t.asSara("updateUser", { id: t.ali.id, patch: { username: "МАРИЯ", display_name: "", role: "cashier" } })).rejects.toMatchObject({ code: "username_taken" });
    // Renaming oneself to another letter case is no clash.
    await t.asSara("updateUser", { id: maria.id, patch: { username: "Мария", display_name: "", role: "cashier" } });
    expect(await signIn(t.db, clock, "МАРИЯ", "pass-word-9")).toMatchObject({ ok: true, user: { id: maria.id } });
  });

  it("keeps managers from disabling themselves, changing their own role or losing the last manager", async () => {
    const t = await shop();
    const asSupport = t.as(t.support);
    await expect(t.asSara("setUserActive", { id: t.sara.id, active: false })).rejects.toMatchObject({ code: "cannot_disable_self" });
    await expect(t.asSara("setUserActive", { id: t.sara.id, active: true })).rejects.toMatchObject({ code: "cannot_disable_self" });
    const demote = { username: "sara", display_name: "Sara", role: "cashier" };
    await expect(t.asSara("updateUser", { id: t.sara.id, patch: demote })).rejects.toMatchObject({ code: "cannot_change_own_role" });
    await expect(asSupport("setUserActive", { id: t.sara.id, active: false })).rejects.toMatchObject({ code: "last_manager" });
    await expect(asSupport("updateUser", { id: t.sara.id, patch: demote })).rejects.toMatchObject({ code: "last_manager" });

    // A second manager makes both possible, until one active manager is left again.
    const huda = (await t.asSara("createUser", { username: "huda", display_name: "", password: "pass-word-9", role: "manager" })) as Actor;
    const asHuda = t.as(huda);
    await asHuda("updateUser", { id: t.sara.id, patch: demote });
    expect((await auditActions(t.db)).at(-1)).toEqual({
      action: "update",
      user_id: huda.id,
      diff: JSON.stringify({ display_name: ["sara", "Sara"], username: ["sara", "sara"], role: ["manager", "cashier"] }),
    });
    await asHuda("updateUser", { id: t.sara.id, patch: { ...demote, role: "manager" } });
    await asHuda("setUserActive", { id: t.sara.id, active: false });
    await expect(asSupport("setUserActive", { id: huda.id, active: false })).rejects.toMatchObject({ code: "last_manager" });
    // Disabling the disabled manager again changes nothing and is allowed.
    await asHuda("setUserActive", { id: t.sara.id, active: false });
    expect(await t.db.all("SELECT username, role, active FROM users WHERE role = 'manager' ORDER BY id")).toEqual([
      { username: "sara", role: "manager", active: 0 },
      { username: "huda", role: "manager", active: 1 },
    ]);
  });

  it("refuses a cashier, and any change to the support account", async () => {
    const t = await shop();
    await expect(t.as(t.ali)("listUsers")).rejects.toMatchObject({ code: "forbidden" });
    await expect(t.as(t.ali)("createUser", { username: "x", display_name: "", password: "", role: "cashier" })).rejects.toMatchObject({ code: "forbidden" });
    // The permission comes before the argument is looked at.
    for (const name of ["createUser", "updateUser", "setUserActive", "resetPassword"]) {
      await expect(t.as(t.ali)(name, "junk")).rejects.toMatchObject({ code: "forbidden" });
    }
    const patch = { username: "helper", display_name: "", role: "manager" };
    for (const [name, arg] of [
      ["updateUser", { id: t.support.id, patch }],
      ["setUserActive", { id: t.support.id, active: false }],
      ["resetPassword", { id: t.support.id, password: "pass-word-9" }],
    ] as const) {
      await expect(t.asSara(name, arg)).rejects.toMatchObject({ code: "forbidden" });
    }
    await expect(t.asSara("updateUser", { id: 99, patch })).rejects.toMatchObject({ code: "not_found" });
    await expect(t.asSara("updateUser", { id: t.ali.id, patch: { ...patch, username: "SARA" } })).rejects.toMatchObject({ code: "username_taken" });
    expect(await secrets(t.db, t.support.id)).toEqual({ password_hash: "!", failed_attempts: 0, locked_until: null });
  });

  it("resets a password and clears the lock; changing one's own password needs the current one", async () => {
    const t = await shop();
    await t.db.run("UPDATE users SET failed_attempts = 3, locked_until = '2099-01-01T00:00:00.000Z' WHERE id = ?", [t.ali.id]);
    await t.asSara("resetPassword", { id: t.ali.id, password: "fresh-pass-1" });
    const reset = (await secrets(t.db, t.ali.id))!;
    expect(reset).toMatchObject({ failed_attempts: 0, locked_until: null });
    expect(await verifyPassword("fresh-pass-1", reset.password_hash)).toBe(true);

    await t.db.run("UPDATE users SET failed_attempts = 2 WHERE id = ?", [t.ali.id]);
    const asAli = t.as(t.ali);
    await expect(asAli("changeOwnPassword", { current: "ali-pass-1", next: "next-pass-1" })).rejects.toMatchObject({ code: "password_wrong" });
    await expect(asAli("changeOwnPassword", { current: "fresh-pass-1", next: "short" })).rejects.toMatchObject({ code: "password_short" });
    await asAli("changeOwnPassword", { current: "fresh-pass-1", next: "next-pass-1" });
    const changed = (await secrets(t.db, t.ali.id))!;
    expect(changed.failed_attempts).toBe(2);
    expect(await verifyPassword("next-pass-1", changed.password_hash)).toBe(true);
    expect((await auditActions(t.db)).map((e) => e.diff).slice(-2)).toEqual(['{"password":"reset"}', '{"password":"changed"}']);

    // The support account has no password: a plain error, not an application error.
    await expect(t.as(t.support)("changeOwnPassword", { current: "!", next: "next-pass-1" })).rejects.not.toHaveProperty("code");
  });
});
