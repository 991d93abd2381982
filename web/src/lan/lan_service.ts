// The main station's LAN functions: the tools of the settings screen (the
// stored switch, starting and stopping the host's listener, pairing codes, the
// paired devices and unpairing), reached as operations of the contract, and
// the relay of the listener's requests into this page's `lanHost`.
import { AppError } from "../core/base";
import type { Database } from "../core/db/types";
import type { StationOperationSet, ToolContext, ToolOperationSet } from "../core/ops/types";
import { hostBridge, invokeHost, type HostBridge } from "../core/persist/host_bridge";
import { timestamp } from "../core/units";
import { isLanEnabled as storedSwitch, listDevices, revokeDevice as unpair, storeLanSwitch } from "../services/devices";
import { INVALID_ANSWER, LanHost } from "./lan_host";
import type { LanInfo } from "./lan_types";
import { readRelayMessage, relayBody } from "./relay_message";

export type { LanInfo, PairCode } from "./lan_types";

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

export function isLanEnabled(db: Database): Promise<boolean> {
  return storedSwitch(db);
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

/** At start-up: starts the listener when the shop left LAN mode on. */
export async function resumeLan(db: Database): Promise<void> {
  if (await isLanEnabled(db)) await startLan(db);
}

/** Stores the switch with its audit entry, then starts or stops the listener. */
async function setLanEnabled({ actor, db, stationDb }: ToolContext, enabled: unknown): Promise<LanInfo | null> {
  if (typeof enabled !== "boolean") throw new AppError("invalid");
  await db.tx((q) => storeLanSwitch(q, actor.id, enabled));
  // A failed start is passed on; the stored switch stays on.
  if (enabled) return startLan(stationDb);
  await invokeHost(channelBridge(), "lan_stop");
  lanRecord = null;
  return null;
}

/** The addresses and fingerprint of the running listener, or null. */
export function currentLanInfo(): LanInfo | null {
  return lanRecord;
}

/** Unpairs a device; its sessions end at once and it can come back only by pairing again. */
async function revokeDevice({ actor, clock, db, stationDb }: ToolContext, id: unknown): Promise<void> {
  if (!Number.isSafeInteger(id)) throw new AppError("invalid");
  await db.tx((q) => unpair(q, actor.id, id as number, timestamp(clock())));
  lanHost(stationDb).dropDevice(id as number);
}

/** The LAN tools of the settings screen's devices tab, as operations of the main station. */
export const lanTools = {
  lanState: async ({ db }) => ({ enabled: await isLanEnabled(db), info: currentLanInfo() }),
  setLanEnabled,
  startLan: ({ stationDb }) => startLan(stationDb),
  listDevices: ({ db }) => db.tx(listDevices),
  revokeDevice,
  newPairCode: ({ stationDb }) => lanHost(stationDb).newPairCode(),
  currentPairCode: ({ stationDb }) => lanHost(stationDb).currentPairCode(),
} satisfies ToolOperationSet;

/** The station's own LAN work, with no user. */
export const lanStationOperations = {
  resumeLan: ({ db }) => resumeLan(db),
} satisfies StationOperationSet;
