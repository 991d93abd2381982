// The backend inside the host's window: one host command per operation.
import type { JournalState, KeptFiles, PersistBackend } from "./backend";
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

export function createHostBackend(bridge: HostBridge): PersistBackend {
  return {
    async load() {
      return imageOrNone(await invokeHost(bridge, "db_load"), "db_load");
    },
    async save(image) {
      await invokeHost(bridge, "db_save", image);
    },
    async autoSnapshot(day, image) {
      await invokeHost(bridge, "snap_save", image, { headers: { "x-day": day } });
    },
    async listSnapshots() {
      const days = await invokeHost(bridge, "snap_list");
      if (!Array.isArray(days) || !days.every((d) => typeof d === "string")) {
        throw new Error("snap_list: expected a list of days");
      }
      return days as string[];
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
