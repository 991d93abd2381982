// A backend held in memory, recording every write: for tests and benchmarks.
import type { KeptFiles, PersistBackend, SnapshotEntry, SnapshotLabel } from "./backend";

export type BackendWrite =
  | { kind: "save"; image: Uint8Array }
  | { kind: "autoSnapshot"; day: string; image: Uint8Array; label: SnapshotLabel };

export class MemoryBackend implements PersistBackend {
  live: Uint8Array | undefined;
  readonly snapshots = new Map<string, Uint8Array>();
  readonly labels = new Map<string, SnapshotLabel>();
  readonly writes: BackendWrite[] = [];
  /** Damaged images set aside by `keepDamaged`, by name. */
  readonly kept = new Map<string, Uint8Array>();
  /** When set, `load` fails with it (a stored database that cannot be read). */
  loadError: Error | undefined;

  async load(): Promise<Uint8Array | undefined> {
    if (this.loadError) throw this.loadError;
    return this.live;
  }

  async save(image: Uint8Array): Promise<void> {
    this.writes.push({ kind: "save", image });
    this.live = image;
  }

  async autoSnapshot(day: string, image: Uint8Array, label: SnapshotLabel): Promise<void> {
    this.writes.push({ kind: "autoSnapshot", day, image, label });
    if (this.snapshots.has(day)) return;
    this.snapshots.set(day, image);
    this.labels.set(day, label);
  }

  async listSnapshots(): Promise<SnapshotEntry[]> {
    return [...this.snapshots.keys()]
      .sort()
      .reverse()
      .map((day) => {
        const label = this.labels.get(day);
        return label ? { day, label } : { day };
      });
  }

  async loadSnapshot(day: string): Promise<Uint8Array | undefined> {
    return this.snapshots.get(day);
  }

  async keepDamaged(): Promise<KeptFiles> {
    const files: string[] = [];
    if (this.live) {
      const name = `damaged-${this.kept.size + 1}`;
      this.kept.set(name, this.live);
      this.live = undefined;
      files.push(name);
    }
    this.loadError = undefined;
    return { folder: "memory", files };
  }
}
