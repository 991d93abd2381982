// The backend inside the host's window: one host command per operation.
import type { JournalState, KeptFiles, PersistBackend, SnapshotEntry, SnapshotLabel } from "./backend";
import { invokeHost } from "./host_bridge";
import { HostJournal } from "./host_journal";
import type { HostBridge } from "./host_bridge";

function imageOrNone(result: unknown, command: string): Uint8Array | undefined {
  let bytes: Uint8Array;
  if (result instanceof ArrayBuffer) bytes = new Uint8Array(result);
  else if (result instanceof Uint8Array) bytes = result;
  else throw new Error(`${command}: expected bytes`);
  return bytes.length === 0 ? undefined : bytes;
}

/** One entry of snap_info: {"day"}, with "sales" and "last" when the snapshot has its description. */
function snapshotEntry(value: unknown): SnapshotEntry {
  const entry = value as { day?: unknown; sales?: unknown; last?: unknown } | null;
  if (typeof entry?.day !== "string") throw new Error("snap_info: expected a day");
  if (!Number.isSafeInteger(entry.sales) || typeof entry.last !== "string") return { day: entry.day };
  const label: SnapshotLabel = { sales: entry.sales as number, last: entry.last === "" ? null : entry.last };
  return { day: entry.day, label };
}

export function createHostBackend(bridge: HostBridge): PersistBackend {
  return {
    async load() {
      return imageOrNone(await invokeHost(bridge, "db_load"), "db_load");
    },
    async save(image) {
      await invokeHost(bridge, "db_save", image);
    },
    async autoSnapshot(day, image, label) {
      const headers = { "x-day": day, "x-sales": String(label.sales), "x-last": label.last ?? "" };
      await invokeHost(bridge, "snap_save", image, { headers });
    },
    async takeSnapshot(day, label) {
      const answer = (await invokeHost(bridge, "snap_take", { day, sales: label.sales, last: label.last ?? "" })) as {
        exists?: unknown;
      } | null;
      return answer?.exists === true;
    },
    async listSnapshots() {
      const entries = await invokeHost(bridge, "snap_info");
      if (!Array.isArray(entries)) throw new Error("snap_info: expected a list of snapshots");
      return entries.map(snapshotEntry);
    },
    async loadSnapshot(day) {
      return imageOrNone(await invokeHost(bridge, "snap_load", { day }), "snap_load");
    },
    async keepDamaged() {
      const kept = (await invokeHost(bridge, "db_keep_damaged")) as Partial<KeptFiles> | null;
      if (typeof kept?.folder !== "string" || !Array.isArray(kept.files)) {
        throw new Error("db_keep_damaged: expected the folder and the files");
      }
      return { folder: kept.folder, files: kept.files.map(String) };
    },
    journal: (options) => new HostJournal(bridge, options),
    async journalState() {
      const state = (await invokeHost(bridge, "db_journal_state")) as Partial<JournalState> | null;
      const marks: Record<string, number> = {};
      for (const [name, value] of Object.entries(state?.marks ?? {})) {
        if (Number.isSafeInteger(value)) marks[name] = value as number;
      }
      const lost = state?.lost;
      return lost && typeof lost.after === "string" && Array.isArray(lost.files)
        ? { marks, lost: { after: lost.after, files: lost.files.map(String) } }
        : { marks };
    },
  };
}
