// The main station's LAN functions for start-up and the settings screen: the
// stored switch, starting and stopping the host's listener, the relay of its
// requests into this page's `lanHost`, the paired devices and unpairing.
import { AppError, requirePermission, writeAudit } from "../core/base";
import type { Actor } from "../core/base";
import type { Database } from "../core/db/types";
import { hostBridge, invokeHost, type HostBridge } from "../core/persist/host_bridge";
import { timestamp } from "../core/units";
import { INVALID_ANSWER, LanHost } from "./lan_host";
import { readRelayMessage, relayBody } from "./relay_message";

/** What `lan_start` answers: the listener's addresses and the CA fingerprint. */
export interface LanInfo {
  urls: string[];
  fingerprint: string;
}

export interface PairedDevice {
  id: number;
  name: string;
  created_at: string;
  last_seen: string | null;
}

/** The bridge with the channel class the host script defines. */
interface ChannelBridge extends HostBridge {
  Channel: new () => { onmessage: ((message: unknown) => void) | null };
}

const hosts = new WeakMap<Database, LanHost>();
let lanRecord: LanInfo | null = null;

/** The page's LAN request handler for this database, made on first use. */
export function lanHost(db: Database): LanHost {
  let host = hosts.get(db);
  if (host === undefined) {
    host = new LanHost(db);
    hosts.set(db, host);
  }
  return host;
}

function channelBridge(): ChannelBridge {
  const bridge = hostBridge() as ChannelBridge | undefined;
  if (bridge === undefined || typeof bridge.Channel !== "function") throw new Error("no host bridge");
  return bridge;
}

export async function isLanEnabled(db: Database): Promise<boolean> {
  const row = await db.get<{ value: string }>("SELECT value FROM app_state WHERE key = 'lan_enabled'");
  return row?.value === "1";
}

/** Answers one relay message through the host's `lan_reply`. */
export async function relayToHost(host: LanHost, bridge: HostBridge, message: unknown): Promise<void> {
  const text = typeof message === "string" ? message : JSON.stringify(message);
  const relayed = readRelayMessage(text);
  if (relayed === undefined) {
    // Without an id there is nothing to answer; the device gets "lan_busy" from the host.
    console.error("lan: unreadable relay message");
    return;
  }
  const [status, answer] =
    "unreadable" in relayed
      ? INVALID_ANSWER
      : await host.handleRequest({
          device: relayed.device,
          session: relayed.session,
          bodySize: relayed.bodyLiteral.length,
          readBody: () => relayBody(relayed),
          posted: relayed.posted,
          peer: relayed.peer,
        });
  try {
    await invokeHost(bridge, "lan_reply", { id: relayed.id, status, body: JSON.stringify(answer) });
  } catch (error) {
    console.error("lan_reply failed", error);
  }
}

/**
 * Starts the listener, or re-binds the relay to this page when it runs
 * already. Every message is taken up at once: one waiting for the database
 * does not hold up the next.
 */
export async function startLan(db: Database): Promise<LanInfo> {
  const host = lanHost(db);
  const bridge = channelBridge();
  const channel = new bridge.Channel();
  channel.onmessage = (message) => void relayToHost(host, bridge, message);
  const info = (await invokeHost(bridge, "lan_start", { onRequest: channel })) as LanInfo;
  lanRecord = info;
  return info;
}

/** Stores the switch with its audit entry, then starts or stops the listener. */
export async function setLanEnabled(db: Database, actor: Actor, enabled: boolean): Promise<LanInfo | null> {
  requirePermission(actor, "settings");
  if (typeof enabled !== "boolean") throw new AppError("invalid");
  await db.tx(async (q) => {
    await q.run(
      `INSERT INTO app_state (key, value) VALUES ('lan_enabled', ?)
       ON CONFLICT (key) DO UPDATE SET value = excluded.value`,
      [enabled ? "1" : "0"],
    );
    await writeAudit(q, actor.id, "update", "lan", null, { enabled });
  });
  // A failed start is passed on; the stored switch stays on.
  if (enabled) return startLan(db);
  await invokeHost(channelBridge(), "lan_stop");
  lanRecord = null;
  return null;
}

/** The addresses and fingerprint of the running listener, or null. */
export function currentLanInfo(): LanInfo | null {
  return lanRecord;
}

/** Paired devices, oldest pairing first. */
export function listDevices(db: Database): Promise<PairedDevice[]> {
  return db.all<PairedDevice>(
    "SELECT id, name, created_at, last_seen FROM devices WHERE revoked_at IS NULL ORDER BY id",
  );
}

/** Unpairs a device; its sessions end at once and it can come back only by pairing again. */
export async function revokeDevice(db: Database, actor: Actor, id: number): Promise<void> {
  requirePermission(actor, "settings");
  if (!Number.isSafeInteger(id)) throw new AppError("invalid");
  await db.tx(async (q) => {
    const { changes } = await q.run("UPDATE devices SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", [
      timestamp(new Date()),
      id,
    ]);
    // Only a real unpairing is recorded.
    if (changes > 0) await writeAudit(q, actor.id, "revoke", "device", id);
  });
  lanHost(db).dropDevice(id);
}

/** The LAN functions bound to the local database and the signed-in user, for the settings screen. */
export function lanControls(db: Database, actor: Actor) {
  return {
    isLanEnabled: () => isLanEnabled(db),
    setLanEnabled: (enabled: boolean) => setLanEnabled(db, actor, enabled),
    startLan: () => startLan(db),
    currentLanInfo,
    listDevices: () => listDevices(db),
    revokeDevice: (id: number) => revokeDevice(db, actor, id),
    newPairCode: () => lanHost(db).newPairCode(),
  };
}
