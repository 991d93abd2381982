// Where the database image is kept: the host's store or the browser's IndexedDB.
import type { ChangeSink } from "../db/types";

/** Where a damaged stored database was set aside, and under which names. */
export interface KeptFiles {
  folder: string;
  files: string[];
}

/** What a day snapshot holds, given when it is taken: the sales numbered so far and the newest document's time. */
export interface SnapshotLabel {
  sales: number;
  /** Timestamp of the newest invoice or purchase; null in a shop with none. */
  last: string | null;
}

/** A day that has a snapshot, with what it holds when that was recorded. */
export interface SnapshotEntry {
  day: string;
  label?: SnapshotLabel;
}

/** What the host's store found at load, beside the image. */
export interface JournalState {
  /** The highest value of every counter the store has ever acknowledged. */
  marks: Record<string, number>;
  /** Changes the store could not bring back, in words for the person: none when all came back. */
  lost?: { after: string; files: string[] };
}

/** A journal of commits: each committed change is durable before its caller hears of it. */
export interface CommitJournal extends ChangeSink {
  /** Resolves once every change so far is durable. */
  idle(): Promise<void>;
  /** Refuses later changes (a restore replaces the database); resolves once those sent are durable. */
  close(): Promise<void>;
  reopen(): void;
}

export interface PersistBackend {
  /** The stored image, or undefined when nothing is stored yet. */
  load(): Promise<Uint8Array | undefined>;
  /** Stores `image` as the live database. */
  save(image: Uint8Array): Promise<void>;
  /** Offers `image`, holding what `label` says, as the snapshot of `day`; the first one of a day is kept. */
  autoSnapshot(day: string, image: Uint8Array, label: SnapshotLabel): Promise<void>;
  /**
   * With a journal: the snapshot of `day` is the database as of every change
   * the journal has carried so far, written by the host. True when the day
   * has its snapshot; false when it is on its way (ask again later).
   */
  takeSnapshot?(day: string, label: SnapshotLabel): Promise<boolean>;
  /** Days that have a snapshot, newest first, with what each holds. */
  listSnapshots(): Promise<SnapshotEntry[]>;
  /** The image of `day`'s snapshot, or undefined. */
  loadSnapshot(day: string): Promise<Uint8Array | undefined>;
  /** Before a recovery: renames the stored database (never deletes it) under a dated name. */
  keepDamaged(): Promise<KeptFiles>;
  /**
   * The host's journal, where there is one: commits become records on the
   * disk before they are answered, and the host writes the full image (and
   * the day's snapshot) itself. Without it the page saves whole images.
   */
  journal?(options: { onFailingChange: (failing: boolean) => void }): CommitJournal;
  /** With a journal: the counters' marks and what the load could not recover. */
  journalState?(): Promise<JournalState>;
}
