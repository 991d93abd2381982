// The stored side of LAN devices: the LAN switch, the paired devices, pairing,
// sign-in's last-seen mark, unpairing and the sign-out entry. Each function
// runs inside its caller's transaction.
import { writeAudit } from "../../core/base";
import type { Query } from "../../core/db/types";

export interface PairedDevice {
  id: number;
  name: string;
  created_at: string;
  last_seen: string | null;
}

export async function isLanEnabled(q: Query): Promise<boolean> {
  const row = await q.get<{ value: string }>("SELECT value FROM app_state WHERE key = 'lan_enabled'");
  return row?.value === "1";
}

/** Stores the LAN switch with its audit entry. */
export async function storeLanSwitch(q: Query, userId: number, enabled: boolean): Promise<void> {
  await q.run(
    `INSERT INTO app_state (key, value) VALUES ('lan_enabled', ?)
     ON CONFLICT (key) DO UPDATE SET value = excluded.value`,
    [enabled ? "1" : "0"],
  );
  await writeAudit(q, userId, "update", "lan", null, { enabled });
}

/** Paired devices, oldest pairing first. */
export function listDevices(q: Query): Promise<PairedDevice[]> {
  return q.all<PairedDevice>("SELECT id, name, created_at, last_seen FROM devices WHERE revoked_at IS NULL ORDER BY id");
}

/** The paired device whose token has this hash, or nothing. */
export async function pairedDeviceOf(q: Query, tokenHash: string): Promise<number | undefined> {
  const row = await q.get<{ id: number }>("SELECT id FROM devices WHERE token_hash = ? AND revoked_at IS NULL", [tokenHash]);
  return row?.id;
}

/** A newly paired device with its audit entry (no user: the device paired itself with a code). */
export async function addDevice(q: Query, name: string, tokenHash: string, at: string): Promise<number> {
  const { lastId } = await q.run("INSERT INTO devices (name, token_hash, created_at) VALUES (?, ?, ?)", [name, tokenHash, at]);
  await writeAudit(q, null, "create", "device", lastId, { name });
  return lastId;
}

/** Marks a sign-in on the device; false when it is no longer paired. */
export async function markDeviceSeen(q: Query, id: number, at: string): Promise<boolean> {
  const { changes } = await q.run("UPDATE devices SET last_seen = ? WHERE id = ? AND revoked_at IS NULL", [at, id]);
  return changes > 0;
}

/** Unpairs a device; only a real unpairing is recorded. */
export async function revokeDevice(q: Query, userId: number, id: number, at: string): Promise<void> {
  const { changes } = await q.run("UPDATE devices SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", [at, id]);
  if (changes > 0) await writeAudit(q, userId, "revoke", "device", id);
}

/** The audit entry of a sign-out on a device. */
export function auditDeviceSignOut(q: Query, userId: number, deviceId: number): Promise<void> {
  return writeAudit(q, userId, "logout", "user", userId, { device: deviceId });
}
