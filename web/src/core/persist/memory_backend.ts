// A backend held in memory, recording every write: for tests and benchmarks.
import type { KeptFiles, PersistBackend } from "./backend";

export type BackendWrite =
  | { kind: "save"; image: Uint8Array }
  | { kind: "autoSnapshot"; day: string; image: Uint8Array };

export class MemoryBackend implements PersistBackend {
  live: Uint8Array | undefined;
  readonly snapshots = new Map<string, Uint8Array>();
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

  async autoSnapshot(day: string, image: Uint8Array): Promise<void> {
    this.writes.push({ kind: "autoSnapshot", day, image });
    if (!this.snapshots.has(day)) this.snapshots.set(day, image);
  }

  async listSnapshots(): Promise<string[]> {
    return [...this.snapshots.keys()].sort().reverse();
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
