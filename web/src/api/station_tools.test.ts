import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dispatch } from "../core/ops";
import { codeOf, openShop, type Shop } from "../testing/shop";
import { makeApi } from "./local_api";
import type { Api, ToolOpName } from "./contract";

const INFO = { urls: ["https://10.77.0.1:47800"], fingerprint: "ABCD" };

/** The host as the page sees it: every command recorded, a listener that starts. */
function installHost() {
  const commands: string[] = [];
  class Channel {
    onmessage: ((message: unknown) => void) | null = null;
  }
  const invoke = vi.fn(async (command: string) => {
    commands.push(command);
    if (command === "lan_start") return INFO;
    if (command === "save_download") return "/downloads/backup.qantelbak";
    if (command.startsWith("copies_")) return { folder: "/media/usb", password: true, last: null, failure: null };
    return null;
  });
  Object.assign(globalThis, { hostBridge: { invoke, Channel } });
  return commands;
}

const storage = new Map<string, string>();

let shop: Shop;
let commands: string[];

beforeEach(async () => {
  vi.stubGlobal("localStorage", {
    getItem: (k: string) => storage.get(k) ?? null,
    setItem: (k: string, v: string) => void storage.set(k, v),
    removeItem: (k: string) => void storage.delete(k),
  });
  storage.clear();
  commands = installHost();
  shop = await openShop();
  await shop.exec("INSERT INTO devices (name, token_hash, created_at) VALUES ('Till 2', 'h', '2025-03-01T08:00:00.000Z')");
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
});

/** One call of every tool, with an argument it would accept. */
const CALLS: Record<ToolOpName, (api: Api) => Promise<unknown>> = {
  makeBackup: (api) => api.makeBackup({ password: "backup-pass", shopName: "Noor" }),
  openBackup: (api) => api.openBackup({ file: new Uint8Array(10), password: "backup-pass" }),
  snapshots: (api) => api.snapshots(),
  snapshotImage: (api) => api.snapshotImage("2025-03-01"),
  restore: (api) => api.restore(new Uint8Array(100)),
  lastBackup: (api) => api.lastBackup(),
  lanState: (api) => api.lanState(),
  setLanEnabled: (api) => api.setLanEnabled(true),
  startLan: (api) => api.startLan(),
  listDevices: (api) => api.listDevices(),
  revokeDevice: (api) => api.revokeDevice(1),
  newPairCode: (api) => api.newPairCode(),
  currentPairCode: (api) => api.currentPairCode(),
  copiesStatus: (api) => api.copiesStatus(),
  chooseCopiesFolder: (api) => api.chooseCopiesFolder({ title: "Folder", accept: "Use" }),
  setCopiesPassword: (api) => api.setCopiesPassword("copies-pass"),
  makeCopyNow: (api) => api.makeCopyNow(),
  mailState: (api) => api.mailState(),
  setMailPassword: (api) => api.setMailPassword("app-pass"),
  sendTestMail: (api) => api.sendTestMail(),
};

describe("the station's tools", () => {
  it("refuse a manager demoted after signing in, every one of them, and change nothing", async () => {
    // The record from sign-in still says manager; the stored role decides.
    const api = makeApi(shop.db, shop.manager, shop.clock);
    await shop.exec("UPDATE users SET role = 'cashier' WHERE id = ?", [shop.manager.id]);
    const changes = shop.db.changeCount;
    for (const name of Object.keys(CALLS) as ToolOpName[]) {
      expect([name, await codeOf(CALLS[name](api))]).toEqual([name, "forbidden"]);
    }
    expect(shop.db.changeCount).toBe(changes);
    expect(commands).toEqual([]);
    expect(storage.size).toBe(0);
    expect(await shop.one("SELECT revoked_at FROM devices WHERE id = 1")).toEqual({ revoked_at: null });
  });

  it("serve a manager: the switch, pairing codes, devices and a backup", async () => {
    const api = makeApi(shop.db, shop.manager, shop.clock);
    expect(await api.lanState()).toEqual({ enabled: false, info: null });
    expect(await api.setLanEnabled(true)).toEqual(INFO);
    expect(await api.lanState()).toEqual({ enabled: true, info: INFO });
    expect(await api.currentPairCode()).toBeNull();
    const made = await api.newPairCode();
    expect(made.code).toMatch(/^[A-Z2-9]{8}$/);
    expect(await api.currentPairCode()).toEqual(made);
    expect((await api.listDevices()).map((d) => d.name)).toEqual(["Till 2"]);
    await api.revokeDevice(1);
    expect(await api.listDevices()).toEqual([]);
    expect((await api.makeBackup({ password: "backup-pass", shopName: "Noor" })).name).toMatch(/^Noor-.*\.qantelbak$/);
    expect(await api.lastBackup()).toBe(shop.now.toISOString());
    expect((await api.makeCopyNow()).folder).toBe("/media/usb");
    expect(commands).toEqual(["lan_start", "save_download", "copies_make"]);
  });

  it("check the user again in every transaction they open: a demotion while one runs stops its write", async () => {
    const api = makeApi(shop.db, shop.manager, shop.clock);
    const unpairing = api.revokeDevice(1);
    // Queued behind the call's own check, before the tool's write.
    const demoted = shop.exec("UPDATE users SET role = 'cashier' WHERE id = ?", [shop.manager.id]);
    expect(await codeOf(unpairing)).toBe("forbidden");
    await demoted;
    expect(await shop.one("SELECT revoked_at FROM devices WHERE id = 1")).toEqual({ revoked_at: null });
    expect(await shop.count("audit_log", "action = 'revoke'")).toBe(0);
  });

  it("are never offered over the LAN, not even to a manager", async () => {
    for (const name of Object.keys(CALLS)) {
      const call = dispatch(shop.db, { actor: shop.manager, clock: shop.clock }, name, undefined);
      expect([name, await codeOf(call)]).toEqual([name, "forbidden"]);
    }
    expect(commands).toEqual([]);
  });
});
