import { afterEach, describe, expect, it, vi } from "vitest";
import type { Actor } from "../base";
import { openDatabase, runMigrations } from "../db";
import { decryptBackup } from "./backup_file";
import { LAST_BACKUP_KEY } from "./local_markers";
import { makeBackup } from "./make_backup";

const clock = () => new Date("2025-03-01T08:05:00.000Z");
const manager: Actor = { id: 1, username: "sara", display_name: "Sara", role: "manager", active: 1 };

if (!("localStorage" in globalThis)) {
  const items = new Map<string, string>();
  Object.assign(globalThis, {
    localStorage: { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v), removeItem: (k: string) => void items.delete(k) },
  });
}

async function station() {
  const db = await openDatabase();
  await runMigrations(db);
  await db.run("INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'sara', 'Sara', '!', 'manager')");
  const downloads: { bytes: Uint8Array; name: string }[] = [];
  const invoke = vi.fn(async (command: string, bytes: Uint8Array, options: { headers: Record<string, string> }) => {
    downloads.push({ bytes, name: Buffer.from(options.headers["x-name"], "hex").toString() });
    return `/downloads/${command}`;
  });
  (globalThis as { hostBridge?: unknown }).hostBridge = { invoke };
  return { db, downloads };
}

afterEach(() => {
  delete (globalThis as { hostBridge?: unknown }).hostBridge;
  localStorage.removeItem(LAST_BACKUP_KEY);
});

describe("makeBackup", () => {
  it("downloads an encrypted image that already holds its own backup entry, and marks the station's last backup", async () => {
    const { db, downloads } = await station();
    // Its name, and where the host saved it.
    expect(await makeBackup({ db, actor: manager, password: "backup-pass", shopName: "Ali's Shop", clock })).toEqual({
      name: "Ali_s_Shop-2025-03-01-08-05.qantelbak",
      path: "/downloads/save_download",
    });
    expect(downloads.map((d) => d.name)).toEqual(["Ali_s_Shop-2025-03-01-08-05.qantelbak"]);
    const inside = await openDatabase({ data: await decryptBackup(downloads[0].bytes, "backup-pass") });
    expect(await inside.get("SELECT user_id, action, entity, entity_id, diff FROM audit_log ORDER BY id DESC LIMIT 1")).toEqual({
      user_id: 1,
      action: "backup",
      entity: "database",
      entity_id: null,
      diff: JSON.stringify({ at: "2025-03-01T08:05:00.000Z" }),
    });
    expect(localStorage.getItem(LAST_BACKUP_KEY)).toBe("2025-03-01T08:05:00.000Z");
  });

  it.each([
    ["a short password", manager, "1234567", "password_short"],
  ])("refuses %s before writing anything", async (_, actor, password, code) => {
    const { db, downloads } = await station();
    await expect(makeBackup({ db, actor, password, shopName: "", clock })).rejects.toMatchObject({ code });
    expect(await db.get("SELECT COUNT(*) AS n FROM audit_log WHERE action = 'backup'")).toEqual({ n: 0 });
    expect(downloads).toEqual([]);
    expect(localStorage.getItem(LAST_BACKUP_KEY)).toBeNull();
  });
});
