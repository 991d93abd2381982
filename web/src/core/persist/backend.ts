// Where the database image is kept: the host's store or the browser's IndexedDB.

/** Where a damaged stored database was set aside, and under which names. */
export interface KeptFiles {
  folder: string;
  files: string[];
}

export interface PersistBackend {
  /** The stored image, or undefined when nothing is stored yet. */
  load(): Promise<Uint8Array | undefined>;
  /** Stores `image` as the live database. */
  save(image: Uint8Array): Promise<void>;
  /** Offers `image` as the snapshot of `day`; the first one of a day is kept. */
  autoSnapshot(day: string, image: Uint8Array): Promise<void>;
  /** Days that have a snapshot, newest first. */
  listSnapshots(): Promise<string[]>;
  /** The image of `day`'s snapshot, or undefined. */
  loadSnapshot(day: string): Promise<Uint8Array | undefined>;
  /** Before a recovery: renames the stored database (never deletes it) under a dated name. */
  keepDamaged(): Promise<KeptFiles>;
}
