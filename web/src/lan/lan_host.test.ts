import { beforeEach, describe, expect, it, vi } from "vitest";
import { LanHost, PAIR_CODE_TTL_MS } from "./lan_host";
import { openStation, PASSWORDS, START, type Station } from "./test_fixture";
import { tokenHash } from "./tokens";

let st: Station;
beforeEach(async () => {
  st = await openStation();
});

const MINUTE = 60_000;
const cashSale = (productId: number, amount: number) => ({
  lines: [{ productId, qty: 1000 }],
  payments: [{ method: "cash", amount }],
});

describe("pairing", () => {
  it.each([
    ["as shown", (c: string) => c],
    ["in lower case", (c: string) => c.toLowerCase()],
    ["with spaces and hyphens", (c: string) => ` ${c.slice(0, 4)}-${c.slice(4, 6)} ${c.slice(6)}\t`],
  ])("accepts the code typed %s and stores only the token's hash", async (_, typed) => {
    const { code, expires } = st.host.newPairCode();
    expect(code).toMatch(/^[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{8}$/);
    expect(expires).toBe(START + PAIR_CODE_TTL_MS);
    const [status, answer] = await st.request("", "", "pair", { code: typed(code), name: "  Till 2 " });
    expect(status).toBe(200);
    const token = (answer.ok as { token: string }).token;
    expect(token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(await st.db.all("SELECT id, name, token_hash, created_at, last_seen, revoked_at FROM devices")).toEqual([
      { id: 1, name: "Till 2", token_hash: await tokenHash(token), created_at: "2025-03-01T08:00:00.000Z", last_seen: null, revoked_at: null },
    ]);
    expect(await st.db.get("SELECT user_id, action, entity, entity_id, diff FROM audit_log WHERE entity = 'device'")).toEqual({
      user_id: null,
      action: "create",
      entity: "device",
      entity_id: 1,
      diff: '{"name":"Till 2"}',
    });
  });

  it("never lets a stranger's wrong codes spend the owner's code, and keeps the code shown until it pairs", async () => {
    const { code, expires } = st.host.newPairCode();
    const stranger = (c: string, n: number) => st.request("", "", "pair", { code: c, name: "Tab" }, `10.0.0.${100 + n}`);
    // Four wrong codes each from many addresses: nobody waits, and the code lives on.
    for (let n = 0; n < 30; n++) {
      for (let i = 0; i < 4; i++) expect((await stranger("WRONG234", n))[1]).toEqual({ error: "pair_invalid", params: {} });
    }
    expect(st.host.currentPairCode()).toEqual({ code, expires });
    expect((await st.request("", "", "pair", { code, name: "Till 2" }))[0]).toBe(200);
    expect(st.host.currentPairCode()).toBeNull();
  });

  it("makes an address that sent five wrong codes wait a minute, the right code included; other addresses go on", async () => {
    const { code } = st.host.newPairCode();
    const from = (peer: string, c: string) => st.request("", "", "pair", { code: c, name: "Tab" }, peer);
    for (let i = 0; i < 4; i++) expect((await from("10.0.0.66", "WRONG234"))[1].error).toBe("pair_invalid");
    expect((await from("10.0.0.66", "WRONG234"))[1]).toEqual({ error: "pair_wait", params: { seconds: 60 } });
    st.now += 59_000;
    expect((await from("10.0.0.66", code))[1]).toEqual({ error: "pair_wait", params: { seconds: 1 } });
    expect(await st.count("devices")).toBe(0);
    // Waiting over: it may try again.
    st.now += 1_000;
    expect((await from("10.0.0.66", code))[0]).toBe(200);
    // A new code gives every address its tries afresh.
    const next = st.host.newPairCode().code;
    for (let i = 0; i < 4; i++) await from("10.0.0.66", "WRONG234");
    expect((await from("10.0.0.66", next))[0]).toBe(200);
  });

  it("refuses a bad name as invalid without counting it as a wrong code", async () => {
    const { code } = st.host.newPairCode();
    for (const name of ["x".repeat(41), "   ", 7, undefined, "y".repeat(101)]) {
      expect(await st.request("", "", "pair", { code: "WRONG234", name })).toEqual([200, { error: "invalid", params: {} }]);
    }
    // Forty characters count as forty even when each takes two code units.
    expect((await st.request("", "", "pair", { code, name: "😀".repeat(40) }))[0]).toBe(200);
  });

  it.each([
    ["at exactly its expiry", PAIR_CODE_TTL_MS, 200],
    ["one millisecond later", PAIR_CODE_TTL_MS + 1, "pair_invalid"],
  ])("pairs %s: %s", async (_, after, outcome) => {
    const { code } = st.host.newPairCode();
    st.now = START + after;
    const [status, answer] = await st.request("", "", "pair", { code, name: "Tab" });
    expect(outcome === 200 ? status : answer.error).toBe(outcome);
  });

  it("pairs once per code, with no code, and with a replaced code only by the newest", async () => {
    expect((await st.request("", "", "pair", { code: "ABCDEFGH", name: "Tab" }))[1].error).toBe("pair_invalid");
    const old = st.host.newPairCode().code;
    const fresh = st.host.newPairCode().code;
    if (old !== fresh) expect((await st.request("", "", "pair", { code: old, name: "Tab" }))[1].error).toBe("pair_invalid");
    expect((await st.request("", "", "pair", { code: fresh, name: "Tab" }))[0]).toBe(200);
    expect((await st.request("", "", "pair", { code: fresh, name: "Tab" }))[1].error).toBe("pair_invalid");
  });

  it("pairs at most one device when two send the same code at the same moment", async () => {
    const { code } = st.host.newPairCode();
    const answers = await Promise.all([1, 2].map((n) => st.request("", "", "pair", { code, name: `Tab ${n}` })));
    expect(answers.map(([, a]) => (a.ok ? "ok" : a.error)).sort()).toEqual(["ok", "pair_invalid"]);
    expect(await st.count("devices")).toBe(1);
  });
});

describe("requests", () => {
  it.each([
    ["not JSON", "{op:"],
    ["null", "null"],
    ["an array", '["boot"]'],
    ["a text", '"boot"'],
    ["without op", '{"arg":1}'],
    ["with an empty op", '{"op":""}'],
    ["with a numeric op", '{"op":5}'],
    ["with a 41-character op", JSON.stringify({ op: "a".repeat(41) })],
  ])("answers a body %s with 400 invalid", async (_, body) => {
    const { device, session } = await st.signIn();
    expect(await st.host.handle(device, session, body)).toEqual([400, { error: "invalid" }]);
  });

  it("refuses a missing, short, unknown or unpaired device with 401 device for everything but pair", async () => {
    const token = await st.pair();
    await st.db.run("UPDATE devices SET revoked_at = '2025-03-01T08:00:00.000Z'");
    for (const device of ["", token.slice(0, 39), "A".repeat(43), token]) {
      for (const op of ["login", "logout", "boot"]) {
        expect(await st.request(device, "", op, { username: "karim", password: PASSWORDS.karim })).toEqual([
          401,
          { error: "device" },
        ]);
      }
    }
  });

  it("runs operations as the session's user with the same answers as on the main station", async () => {
    const { device, session } = await st.signIn();
    const [, boot] = await st.request(device, session, "boot");
    expect(boot.ok).toHaveProperty("settings");

    expect(await st.request(device, session, "checkout", cashSale(st.productId, 750))).toEqual([
      200,
      { error: "underpaid", params: { missing: 250 } },
    ]);
    expect(await st.request(device, session, "reports", { fromDay: "2025-03-01", toDay: "2025-03-01" })).toEqual([
      200,
      { error: "forbidden", params: {} },
    ]);
    expect(await st.request(device, session, "toString")).toEqual([200, { error: "forbidden", params: {} }]);

    const [, sale] = await st.request(device, session, "checkout", cashSale(st.productId, 1000));
    expect(sale.ok).toMatchObject({ total: 1000, cashier: "KARIM" });
    expect(await st.db.get("SELECT user_id FROM audit_log WHERE entity = 'invoice'")).toEqual({ user_id: st.cashier.id });
    // A null result stays; an operation without one answers {} (see the password change below).
    expect(await st.request(device, session, "currentShift")).toEqual([200, { ok: null }]);
  });

  it("answers a failure without a code with 500 unknown", async () => {
    const { device, session } = await st.signIn();
    await st.db.close();
    expect(await st.request(device, session, "boot")).toEqual([500, { error: "unknown" }]);
  });
});

describe("sign-in", () => {
  it("opens a session, records last_seen and the login; a refusal makes none", async () => {
    const device = await st.pair();
    expect(await st.request(device, "", "login", { username: "karim", password: "wrong-pass" })).toEqual([
      200,
      { ok: { ok: false, reason: "invalid" } },
    ]);
    expect(await st.request(device, "", "login", { username: "", password: "x" })).toEqual([200, { error: "invalid", params: {} }]);
    expect(await st.request(device, "", "login", { username: "karim" })).toEqual([200, { error: "invalid", params: {} }]);
    st.now += MINUTE;
    const [status, answer] = await st.request(device, "", "login", { username: "KARIM", password: PASSWORDS.karim });
    expect(status).toBe(200);
    expect(answer.ok).toEqual({
      ok: true,
      user: { id: st.cashier.id, username: "karim", display_name: "KARIM", role: "cashier", active: 1 },
      session: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/),
    });
    expect(await st.db.get("SELECT last_seen FROM devices")).toEqual({ last_seen: "2025-03-01T08:01:00.000Z" });
    expect(await st.db.all("SELECT action FROM audit_log WHERE entity = 'user' ORDER BY id")).toEqual([
      { action: "login_failed" },
      { action: "login" },
    ]);
  });

  it("locks a user after five wrong passwords on that device only: the main station, other devices and the user's own counters stay as they were", async () => {
    const tablet = await st.pair("Tablet");
    const till = await st.pair("Till 3");
    const wrong = () => st.request(tablet, "", "login", { username: "mona", password: "not-her-password" });
    for (let i = 0; i < 4; i++) expect((await wrong())[1]).toEqual({ ok: { ok: false, reason: "invalid" } });
    expect((await wrong())[1]).toEqual({ ok: { ok: false, reason: "locked", minutes: 15 } });
    // Even the right password is refused on that device for the 15 minutes.
    st.now += 90_000;
    expect((await st.request(tablet, "", "login", { username: "mona", password: PASSWORDS.mona }))[1]).toEqual({
      ok: { ok: false, reason: "locked", minutes: 14 },
    });
    expect(await st.db.get("SELECT failed_attempts, locked_until FROM users WHERE username = 'mona'")).toEqual({
      failed_attempts: 0,
      locked_until: null,
    });
    expect(await st.station("signIn", { username: "mona", password: PASSWORDS.mona })).toMatchObject({ ok: true });
    expect((await st.signIn("mona", till)).session).toBeTruthy();
    // The lock's entries say which device it was.
    const entries = await st.db.all<{ action: string; diff: string | null }>(
      "SELECT action, diff FROM audit_log WHERE action IN ('login_failed', 'lockout') ORDER BY id",
    );
    const { id: tabletId } = (await st.db.get<{ id: number }>("SELECT id FROM devices WHERE name = 'Tablet'"))!;
    expect(entries.map((e) => [e.action, JSON.parse(e.diff!).device])).toEqual([
      ...Array.from({ length: 4 }, () => ["login_failed", tabletId]),
      ["lockout", tabletId],
    ]);
    st.now += 14 * MINUTE;
    expect((await st.signIn("mona", tablet)).session).toBeTruthy();
  });

  it("refuses the support account like an unknown user", async () => {
    await st.db.run("INSERT INTO users (username, display_name, password_hash, role) VALUES ('#support', 'S', '!', 'admin')");
    const device = await st.pair();
    expect(await st.request(device, "", "login", { username: "#support", password: "anything" })).toEqual([
      200,
      { ok: { ok: false, reason: "invalid" } },
    ]);
  });

  it("keeps at most 8 live sessions per device, the newest, and drops expired ones", async () => {
    const other = await st.signIn("mona");
    const device = await st.pair("Tablet");
    const sessions: string[] = [];
    for (let i = 0; i < 20; i++) {
      sessions.push((await st.signIn("karim", device)).session);
      st.now += MINUTE;
    }
    const deviceId = 2;
    expect(st.host.sessionCount(deviceId)).toBe(8);
    for (const [i, session] of sessions.entries()) {
      const [status] = await st.request(device, session, "currentShift");
      expect([i, status]).toEqual([i, i < 12 ? 401 : 200]);
    }
    // The other device's session has gone idle; the next sign-in anywhere sweeps it.
    st.now += 31 * MINUTE;
    await st.signIn("karim", device);
    expect(st.host.sessionCount(1)).toBe(0);
    expect((await st.request(other.device, other.session, "boot"))[1]).toEqual({ error: "session_expired" });
  });
});

describe("sessions", () => {
  it("lives while used every 29 minutes, until 14 hours after sign-in", async () => {
    const { device, session } = await st.signIn();
    let minutes = 0;
    while (minutes + 29 <= 14 * 60) {
      minutes += 29;
      st.now = START + minutes * MINUTE;
      expect([minutes, (await st.request(device, session, "boot"))[0]]).toEqual([minutes, 200]);
    }
    st.now = START + (minutes + 29) * MINUTE;
    expect(await st.request(device, session, "boot")).toEqual([401, { error: "session_expired" }]);
  });

  it.each([
    ["exactly 30 minutes", 30 * MINUTE, 200],
    ["30 minutes and 1 ms", 30 * MINUTE + 1, 401],
  ])("after an idle time of %s answers %s", async (_, idle, status) => {
    const { device, session } = await st.signIn();
    st.now += idle;
    expect((await st.request(device, session, "boot"))[0]).toBe(status);
  });

  it("ends a session shown by another device, also for its own device", async () => {
    const first = await st.signIn();
    const second = await st.pair("Phone");
    expect(await st.request(second, first.session, "boot")).toEqual([401, { error: "session_expired" }]);
    expect(await st.request(first.device, first.session, "boot")).toEqual([401, { error: "session_expired" }]);
  });

  it.each([
    ["its user is disabled", (s: Station) => s.call("setUserActive", { id: s.cashier.id, active: false })],
    ["its user's password is reset", (s: Station) => s.call("resetPassword", { id: s.cashier.id, password: "new-pass-99" })],
    ["its user became the support account", (s: Station) => s.db.run("UPDATE users SET role = 'admin' WHERE id = ?", [s.cashier.id])],
    ["the main window reloaded", (s: Station) => void (s.host = new LanHost(s.db, s.clock, () => {}))],
  ])("ends at the next request when %s", async (_, change) => {
    const { device, session } = await st.signIn();
    expect((await st.request(device, session, "boot"))[0]).toBe(200);
    await change(st);
    expect(await st.request(device, session, "boot")).toEqual([401, { error: "session_expired" }]);
    expect(await st.request(device, session, "boot")).toEqual([401, { error: "session_expired" }]);
  });

  it("keeps the session that changed its own password and ends the user's others", async () => {
    const mine = await st.signIn();
    const elsewhere = await st.signIn();
    const [, changed] = await st.request(mine.device, mine.session, "changeOwnPassword", {
      current: PASSWORDS.karim,
      next: "karim-pass-2",
    });
    expect(changed).toEqual({});
    expect((await st.request(mine.device, mine.session, "boot"))[0]).toBe(200);
    expect(await st.request(elsewhere.device, elsewhere.session, "boot")).toEqual([401, { error: "session_expired" }]);
  });

  it("signs out: the session ends and the logout is recorded with the device", async () => {
    const { device, session } = await st.signIn();
    expect(await st.request(device, session, "logout")).toEqual([200, { ok: null }]);
    expect(await st.db.get("SELECT user_id, entity_id, diff FROM audit_log WHERE action = 'logout'")).toEqual({
      user_id: st.cashier.id,
      entity_id: st.cashier.id,
      diff: '{"device":1}',
    });
    expect(await st.request(device, session, "logout")).toEqual([401, { error: "session_expired" }]);
  });

  it("ends every session of a dropped device", async () => {
    const a = await st.signIn();
    const b = await st.signIn("mona", a.device);
    const other = await st.signIn();
    st.host.dropDevice(1);
    for (const s of [a, b]) expect((await st.request(s.device, s.session, "boot"))[0]).toBe(401);
    expect((await st.request(other.device, other.session, "boot"))[0]).toBe(200);
  });
});

describe("unauthenticated and late work", () => {
  it("looks the device up before decoding a body over 64 KiB", async () => {
    const { device, session } = await st.signIn();
    const big = JSON.stringify({ op: "listProducts", arg: { search: "", pad: "\u0001".repeat(1 << 20) } });
    const readBody = vi.fn(() => big);
    expect(await st.host.handleRequest({ device: "B".repeat(43), session, bodySize: big.length, readBody })).toEqual([
      401,
      { error: "device" },
    ]);
    expect(readBody).not.toHaveBeenCalled();
    const [status, answer] = await st.host.handleRequest({ device, session, bodySize: big.length, readBody });
    expect([status, (answer.ok as unknown[]).length]).toEqual([200, 1]);
  });

  it("answers lan_busy and sells nothing when the request was posted more than 20 s before it could run", async () => {
    const { device, session } = await st.signIn();
    const body = JSON.stringify({ op: "checkout", arg: cashSale(st.productId, 1000) });
    const send = (posted: number) =>
      st.host.handleRequest({ device, session, bodySize: body.length, readBody: () => body, posted });

    expect(await send(st.now - 25_000)).toEqual([503, { error: "lan_busy" }]);

    // Posted in time, but queued behind a long operation of the main window.
    let release!: () => void;
    const long = st.db.tx(() => new Promise<void>((r) => (release = r)));
    const queued = send(st.now);
    await new Promise((r) => setTimeout(r, 10));
    st.now += 21_000;
    release();
    await long;
    expect(await queued).toEqual([503, { error: "lan_busy" }]);
    expect(await st.count("invoices")).toBe(0);

    expect((await send(st.now - 5_000))[1].ok).toMatchObject({ total: 1000 });
    expect(await st.count("invoices")).toBe(1);
  });

  it("answers lan_busy and writes nothing when a long transaction starts after the user check and outlasts the deadline", async () => {
    // The handle the handler reads the session's user through: right after
    // that read, a long transaction of the main window takes the lock.
    let afterUserCheck: (() => void) | undefined;
    const db = new Proxy(st.db, {
      get(target, name) {
        const value = Reflect.get(target, name);
        if (name !== "get") return typeof value === "function" ? value.bind(target) : value;
        return async (sql: string, params?: []) => {
          const row = await target.get(sql, params);
          if (/FROM users/.test(sql)) afterUserCheck?.();
          return row;
        };
      },
    });
    const host = new LanHost(db, st.clock, () => {});
    const { code } = host.newPairCode();
    const device = ((await host.handle("", "", JSON.stringify({ op: "pair", arg: { code, name: "Tab" } })))[1].ok as { token: string }).token;
    const [, login] = await host.handle(device, "", JSON.stringify({ op: "login", arg: { username: "karim", password: PASSWORDS.karim } }));
    const session = (login.ok as { session: string }).session;

    let release!: () => void;
    let long: Promise<void> | undefined;
    afterUserCheck = () => {
      afterUserCheck = undefined;
      long = st.db.tx(async () => {
        st.now += 21_000;
        await new Promise<void>((r) => (release = r));
      });
    };
    const body = JSON.stringify({ op: "checkout", arg: cashSale(st.productId, 1000) });
    const answer = host.handleRequest({ device, session, bodySize: body.length, readBody: () => body, posted: st.now });
    await vi.waitFor(() => expect(release).toBeDefined());
    const changes = st.db.changeCount;
    release();
    await long;
    expect(await answer).toEqual([503, { error: "lan_busy" }]);
    expect(st.db.changeCount).toBe(changes);
    expect(await st.count("invoices")).toBe(0);
  });
});
