// The database handle's shapes. Every service is written against `Query`.

export type SqlValue = number | string | null | Uint8Array;
export type Row = Record<string, SqlValue>;

export interface RunResult {
  /** Rows inserted, updated or deleted by the statement. */
  changes: number;
  /** The connection's last inserted row id right after the statement (0 when none). */
  lastId: number;
}

/** What a transaction's function receives: the handle's calls without the lock. */
export interface Query {
  /**
   * The same object for every call on one open database: the key for what is
   * kept in memory beside it (indexes, caches), never shared with another.
   */
  readonly connection: object;
  exec(sql: string): Promise<void>;
  run(sql: string, params?: SqlValue[]): Promise<RunResult>;
  all<T = Row>(sql: string, params?: SqlValue[]): Promise<T[]>;
  get<T = Row>(sql: string, params?: SqlValue[]): Promise<T | undefined>;
  /**
   * Steps through the rows one at a time, each as an array of column values in
   * select order: for long reads folded as they go, with no row objects built.
   * A throwing `onRow` stops the read and rejects with its error.
   */
  each(sql: string, params: SqlValue[], onRow: (row: SqlValue[]) => void): Promise<void>;
}

/** The database handle: every call takes one FIFO lock and completes in call order. */
export interface Database extends Query {
  /** One transaction; onWrite is told when it committed a change (not when it only read). */
  tx<T>(fn: (q: Query) => Promise<T> | T): Promise<T>;
  /**
   * A transaction for what is derived in memory only (TEMP tables): it never
   * tells onWrite, so it never causes a save. Never write stored tables in it.
   */
  backgroundTx<T>(fn: (q: Query) => Promise<T> | T): Promise<T>;
  /**
   * How many committed writes of stored data this handle has made (each one
   * onWrite is told of): what changes the image. TEMP data never counts.
   */
  readonly changeCount: number;
  snapshot(): Promise<Uint8Array>;
  close(): Promise<void>;
  /** Whether commits go to the journal given at open. */
  readonly journaled: boolean;
}

/** One committed transaction's change to the database file. */
export interface ChangeRecord {
  /** The bytes that changed, each at its offset in the file. */
  ranges: { offset: number; bytes: Uint8Array }[];
  /** The file's length after the commit. */
  size: number;
  /** Every stored counter (`sequences`) after the commit. */
  counters: Record<string, number>;
}

/** Where committed changes go (the host's journal). */
export interface ChangeSink {
  /** Takes the records in commit order; resolves once this one is durable. */
  append(record: ChangeRecord): Promise<void>;
}

export interface OpenOptions {
  /** A database image; absent or empty opens a new, empty database. */
  data?: Uint8Array;
  /** Called after writes (see the handle's rules). */
  onWrite?: () => void;
  /**
   * Every commit that changed the stored file becomes a record here, and the
   * commit's answer waits until the record is durable. Ignored (see
   * `journaled`) when the engine's writes cannot be followed.
   */
  journal?: ChangeSink;
}
