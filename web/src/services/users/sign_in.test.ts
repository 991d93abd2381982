import { describe, expect, it, vi } from "vitest";
import { dummyPasswordHash } from "./password_hash";
import { signIn } from "./sign_in";
import { openShop, userAuditActions as auditActions } from "../../testing/shop";

vi.mock("./password_hash", async (importOriginal) => {
  const original = await importOriginal<typeof import("./password_hash")>();
  return { ...original, verifyPassword: vi.fn(original.verifyPassword) };
});
const { verifyPassword } = await import("./password_hash");

const start = Date.parse("2025-03-01T08:00:00.000Z");

async function fixture() {
  let now = start;
  const { db } = await openShop({ users: [
    { username: "sara", role: "manager", password: "sara-pass-1" },
    { username: "omar", role: "cashier", password: "omar-pass-1", active: 0 },
    { username: "#support", role: "admin" },
  ] });
  return {
    db,
    at: (ms: number) => (now = start + ms),
    signIn: (name: string, password: string) => signIn(db, () => new Date(now), name, password),
  };
}

describe("signIn", () => {
  it("signs in after four wrong passwords and clears the counter", async () => {
    const t = await fixture();
    for (let i = 0; i < 4; i++) expect(await t.signIn("sara", "wrong")).toEqual({ ok: false, reason: "invalid" });
    const ok = await t.signIn("  SARA ", "sara-pass-1");
    expect(ok).toEqual({
      ok: true,
      user: { id: 1, username: "sara", display_name: "sara", role: "manager", active: 1 },
    });
    expect(await t.db.get("SELECT failed_attempts, locked_until FROM users WHERE id = 1")).toEqual({
      failed_attempts: 0,
      locked_until: null,
    });
    expect((await auditActions(t.db)).map((e) => [e.action, e.diff])).toEqual([
      ["login_failed", '{"attempt":1}'],
      ["login_failed", '{"attempt":2}'],
      ["login_failed", '{"attempt":3}'],
      ["login_failed", '{"attempt":4}'],
      ["login", null],
    ]);
  });

  it("locks for 15 minutes on the fifth failure, answers locked with the minutes left, then lets in again", async () => {
    const t = await fixture();
    for (let i = 0; i < 4; i++) await t.signIn("sara", "wrong");
    expect(await t.signIn("sara", "wrong")).toEqual({ ok: false, reason: "locked", minutes: 15 });
    const until = "2025-03-01T08:15:00.000Z";
    expect((await auditActions(t.db)).at(-1)).toEqual({ action: "lockout", user_id: 1, diff: JSON.stringify({ until }) });
    expect(await t.db.get("SELECT failed_attempts, locked_until FROM users WHERE id = 1")).toEqual({
      failed_attempts: 0,
      locked_until: until,
    });

    vi.mocked(verifyPassword).mockClear();
    t.at(90_000);
    expect(await t.signIn("sara", "sara-pass-1")).toEqual({ ok: false, reason: "locked", minutes: 14 });
    expect(verifyPassword).not.toHaveBeenCalled();
    t.at(15 * 60_000 - 1);
    expect(await t.signIn("sara", "sara-pass-1")).toMatchObject({ reason: "locked", minutes: 1 });
    t.at(15 * 60_000);
    expect(await t.signIn("sara", "sara-pass-1")).toMatchObject({ ok: true });
  });

  it.each([
    ["a disabled user", "omar", "omar-pass-1"],
    ["an unknown name", "nobody", "sara-pass-1"],
    ["the support account", "#support", "!"],
  ])("answers invalid for %s after checking against the dummy hash", async (_, name, password) => {
    const t = await fixture();
    const before = await t.db.all("SELECT * FROM users");
    vi.mocked(verifyPassword).mockClear();
    expect(await t.signIn(name, password)).toEqual({ ok: false, reason: "invalid" });
    expect(vi.mocked(verifyPassword).mock.calls).toEqual([[password, await dummyPasswordHash()]]);
    expect(await t.db.all("SELECT * FROM users")).toEqual(before);
    expect(await auditActions(t.db)).toEqual([]);
  });
});
