import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApplicationStore } from "../core/persist";
import { MemoryBackend } from "../core/persist/memory_backend";
import { RESTORED_BY_KEY } from "../core/persist/local_markers";
import type { Actor } from "../core/base";
import type { Database } from "../core/db";
import { dispatch } from "../core/ops";
import type { PairedDevice } from "../services/devices";
import { currentLanInfo, isLanEnabled, lanHost, relayToHost, startLan } from "./lan_service";
import { LanHost } from "./lan_host";
import { openStation, PASSWORDS, type Station } from "./test_fixture";

const INFO = { urls: ["https://10.77.0.1:47800"], fingerprint: "ABCD-EFGH-JKMN-PQRS" };

interface FakeChannel {
  onmessage: ((message: unknown) => void) | null;
}

/** The host's bridge as the page sees it, recording every command. */
function installBridge(startFails?: string) {
  const calls: { command: string; payload: any }[] = [];
  const channels: FakeChannel[] = [];
  const replies: { id: number; status: number; body: string }[] = [];
  class Channel implements FakeChannel {
    onmessage: ((message: unknown) => void) | null = null;
    constructor() {
      channels.push(this);
    }
    toJSON() {
      return { __qantelChannel: channels.indexOf(this) };
    }
  }
  const bridge = {
    Channel,
    invoke: vi.fn(async (command: string, payload?: any) => {
      calls.push({ command, payload });
      if (command === "lan_start") {
        if (startFails) throw startFails;
        return INFO;
      }
      if (command === "lan_reply") replies.push(payload);
      return null;
    }),
  };
  Object.assign(globalThis, { hostBridge: bridge });
  return { bridge, calls, channels, replies };
}

/** A relay message as the host posts it. */
const relay = (id: number, device: string, session: string, request: unknown, posted?: number) =>
  JSON.stringify({ id, device, session, body: typeof request === "string" ? request : JSON.stringify(request), posted });

let st: Station;
/** A station tool called in the main station's window. */
const tool = (db: Database, name: string, arg: unknown, actor: Actor = st.manager) =>
  dispatch(db, { actor, clock: st.clock, local: true }, name, arg);
const setLanEnabled = (db: Database, actor: Actor, on: boolean) => tool(db, "setLanEnabled", on, actor);
const revokeDevice = (db: Database, actor: Actor, id: number) => tool(db, "revokeDevice", id, actor);
const listDevices = (db: Database) => tool(db, "listDevices", undefined) as Promise<PairedDevice[]>;
beforeEach(async () => {
  st = await openStation();
});
afterEach(() => {
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
});

describe("LAN switch", () => {
  it("is off until switched on; on starts the listener, off stops it; both are audited", async () => {
    const host = installBridge();
    expect(await isLanEnabled(st.db)).toBe(false);
    await expect(setLanEnabled(st.db, st.cashier, true)).rejects.toMatchObject({ code: "forbidden" });
    expect(host.calls).toEqual([]);

    expect(await setLanEnabled(st.db, st.manager, true)).toEqual(INFO);
    expect(await isLanEnabled(st.db)).toBe(true);
    expect(currentLanInfo()).toEqual(INFO);
    expect(host.calls[0].command).toBe("lan_start");
    expect(JSON.parse(JSON.stringify(host.calls[0].payload))).toEqual({ onRequest: { __qantelChannel: 0 } });

    expect(await setLanEnabled(st.db, st.manager, false)).toBeNull();
    expect(await isLanEnabled(st.db)).toBe(false);
    expect(currentLanInfo()).toBeNull();
    expect(host.calls.map((c) => c.command)).toEqual(["lan_start", "lan_stop"]);
    expect(await st.db.all("SELECT user_id, action, diff FROM audit_log WHERE entity = 'lan' ORDER BY id")).toEqual([
      { user_id: st.manager.id, action: "update", diff: '{"enabled":true}' },
      { user_id: st.manager.id, action: "update", diff: '{"enabled":false}' },
    ]);
  });

  it("passes a failed start on and keeps the switch on", async () => {
    installBridge();
    await setLanEnabled(st.db, st.manager, true);
    installBridge("no_lan");
    await expect(setLanEnabled(st.db, st.manager, true)).rejects.toThrow("no_lan");
    expect(await isLanEnabled(st.db)).toBe(true);
    // The record of the last successful start stays.
    expect(currentLanInfo()).toEqual(INFO);
  });
});

describe("relay", () => {
  it("answers every relayed request through lan_reply, the newest channel taking over", async () => {
    const host = installBridge();
    await startLan(st.db);
    await startLan(st.db);
    expect(host.channels).toHaveLength(2);
    const token = await st.pair();
    const { code } = lanHost(st.db).newPairCode();

    host.channels[1].onmessage!(relay(41, "", "", { op: "pair", arg: { code, name: "Tab" } }));
    host.channels[1].onmessage!(relay(42, token, "", "null"));
    await vi.waitFor(() => expect(host.replies).toHaveLength(2));
    const byId = Object.fromEntries(host.replies.map((r) => [r.id, [r.status, JSON.parse(r.body)]]));
    expect(byId[41]).toEqual([200, { ok: { token: expect.any(String) } }]);
    expect(byId[42]).toEqual([400, { error: "invalid" }]);
  });

  it("takes up a message while an earlier one waits for the database", async () => {
    const host = installBridge();
    await startLan(st.db);
    const { device, session } = await signInThrough(lanHost(st.db));
    let release!: () => void;
    const long = st.db.tx(() => new Promise<void>((r) => (release = r)));
    host.channels[0].onmessage!(relay(1, device, session, { op: "boot" }));
    host.channels[0].onmessage!(relay(2, device, session, "{"));
    await vi.waitFor(() => expect(host.replies.map((r) => r.id)).toEqual([2]));
    release();
    await long;
    await vi.waitFor(() => expect(host.replies.map((r) => r.id)).toEqual([2, 1]));
  });

  it("refuses a 1 MiB body of an unknown device without decoding it", async () => {
    const host = installBridge();
    // Control bytes: six characters of message text for each byte of body.
    const message = relay(9, "C".repeat(43), "", JSON.stringify({ op: "boot", pad: "\u0001".repeat(1 << 20) }));
    expect(message.length).toBeGreaterThan(6 << 20);
    const parse = vi.spyOn(JSON, "parse");
    try {
      await relayToHost(lanHost(st.db), host.bridge, message);
      expect(parse.mock.calls.every(([text]) => String(text).length < 1000)).toBe(true);
    } finally {
      parse.mockRestore();
    }
    expect(host.replies).toEqual([{ id: 9, status: 401, body: '{"error":"device"}' }]);
  });

  it("answers 400 for a message whose device or session does not decode, and runs nothing", async () => {
    const host = installBridge();
    const { session } = await signInThrough(lanHost(st.db));
    const before = await st.count("audit_log");
    const body = JSON.stringify(JSON.stringify({ op: "boot" }));
    for (const [id, device] of [[11, '"\\x00"'], [12, '"\\ud83"']] as const) {
      await relayToHost(lanHost(st.db), host.bridge, `{"id":${id},"device":${device},"session":"${session}","body":${body}}`);
    }
    expect(host.replies).toEqual([
      { id: 11, status: 400, body: '{"error":"invalid"}' },
      { id: 12, status: 400, body: '{"error":"invalid"}' },
    ]);
    expect(await st.count("audit_log")).toBe(before);
  });

  it("answers lan_busy for a checkout the host posted 25 s ago, and sells nothing", async () => {
    const host = installBridge();
    const { device, session } = await signInThrough(lanHost(st.db));
    const sale = { op: "checkout", arg: { lines: [{ productId: st.productId, qty: 1000 }], payments: [{ method: "cash", amount: 1000 }] } };
    await relayToHost(lanHost(st.db), host.bridge, relay(5, device, session, sale, Date.now() - 25_000));
    expect(host.replies).toEqual([{ id: 5, status: 503, body: '{"error":"lan_busy"}' }]);
    expect(await st.count("invoices")).toBe(0);
  });
});

/** Pairs and signs in on the page's own handler (real clock). */
async function signInThrough(host: LanHost) {
  const { code } = host.newPairCode();
  const [, paired] = await host.handle("", "", JSON.stringify({ op: "pair", arg: { code, name: "Tab" } }));
  const device = (paired.ok as { token: string }).token;
  const [, login] = await host.handle(device, "", JSON.stringify({ op: "login", arg: { username: "karim", password: PASSWORDS.karim } }));
  return { device, session: (login.ok as { session: string }).session };
}

describe("devices", () => {
  it("lists paired devices oldest first and unpairs one with its sessions", async () => {
    const host = lanHost(st.db);
    const first = await signInThrough(host);
    const second = await signInThrough(host);
    expect((await listDevices(st.db)).map((d) => [d.id, d.name, d.last_seen !== null])).toEqual([
      [1, "Tab", true],
      [2, "Tab", true],
    ]);
    await expect(revokeDevice(st.db, st.cashier, 1)).rejects.toMatchObject({ code: "forbidden" });

    await revokeDevice(st.db, st.manager, 1);
    await revokeDevice(st.db, st.manager, 1);
    expect((await listDevices(st.db)).map((d) => d.id)).toEqual([2]);
    expect(await host.handle(first.device, first.session, '{"op":"boot"}')).toEqual([401, { error: "device" }]);
    expect((await host.handle(second.device, second.session, '{"op":"boot"}'))[0]).toBe(200);
    expect(await st.db.all("SELECT user_id, action, entity_id FROM audit_log WHERE action = 'revoke'")).toEqual([
      { user_id: st.manager.id, action: "revoke", entity_id: 1 },
    ]);
  });

  it("are all unpaired by a restore, also one unpaired after the backup was made", async () => {
    const storage = new Map<string, string>();
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => storage.get(k) ?? null,
      setItem: (k: string, v: string) => void storage.set(k, v),
      removeItem: (k: string) => void storage.delete(k),
    });
    try {
      const backend = new MemoryBackend();
      backend.live = await st.db.snapshot();
      const store = new ApplicationStore(backend);
      const db = await store.open();
      const kept = await signInThrough(lanHost(db));
      const backup = await db.snapshot();
      await revokeDevice(db, st.manager, 1);

      await store.restore(backup, st.manager);
      expect(storage.get(RESTORED_BY_KEY)).toBe("mona");
      const restored = await new ApplicationStore(backend).open();
      expect(await lanHost(restored).handle(kept.device, "", '{"op":"boot"}')).toEqual([401, { error: "device" }]);
      expect(await listDevices(restored)).toEqual([]);
      expect(await restored.all("SELECT action, entity, entity_id FROM audit_log WHERE user_id IS NULL ORDER BY id DESC LIMIT 2")).toEqual([
        { action: "restore", entity: "database", entity_id: null },
        { action: "revoke", entity: "device", entity_id: 1 },
      ]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("autosave under a LAN flood", () => {
  it("saves a change within about 2 s while devices call boot without pause", async () => {
    const backend = new MemoryBackend();
    backend.live = await st.db.snapshot();
    const saves: number[] = [];
    const save = backend.save.bind(backend);
    backend.save = async (image) => {
      saves.push(Date.now());
      return save(image);
    };
    const db = await new ApplicationStore(backend).open();
    const host = lanHost(db);
    const devices = await Promise.all([1, 2, 3, 4].map(() => signInThrough(host)));
    await new Promise((r) => setTimeout(r, 300));
    saves.length = 0;

    const start = Date.now();
    const end = start + 4_000;
    // One change, then nothing but reads: the reads must not keep postponing its save.
    await db.tx((q) => q.run("INSERT INTO app_state (key, value) VALUES ('flood_test', '1')"));
    let answered = 0;
    await Promise.all(
      devices.map(async ({ device, session }) => {
        while (Date.now() < end) {
          expect((await host.handle(device, session, '{"op":"boot"}'))[0]).toBe(200);
          answered++;
        }
      }),
    );
    expect(answered).toBeGreaterThan(100);
    expect(saves.length).toBeGreaterThanOrEqual(1);
    expect(saves[0] - start).toBeLessThan(2_500);
  }, 20_000);
});
