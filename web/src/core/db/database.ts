// The database handle: one in-memory SQLite database behind a FIFO lock.
import type { Database as SqlJsDatabase, Statement } from "sql.js";
import { loadEngine } from "./engine";
import { withRoom } from "./file_room";
import { FifoLock } from "./fifo_lock";
import type { PageCapture } from "./page_capture";
import type { ChangeSink, Database, OpenOptions, Query, Row, RunResult, SqlValue } from "./types";

export async function openDatabase(options: OpenOptions = {}): Promise<Database> {
  const { SQL, capture } = await loadEngine();
  const data = options.data && options.data.length > 0 ? options.data : undefined;
  const db = new SQL.Database(data && withRoom(data));
  try {
    // A damaged image fails here, on its first read.
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = MEMORY");
  } catch (error) {
    db.close();
    throw error;
  }
  const journal = options.journal && capture ? { sink: options.journal, capture } : undefined;
  return new Handle(db, options.onWrite, journal);
}

interface Journal {
  sink: ChangeSink;
  capture: PageCapture;
}

/** The stored counters (document numbers) as they stand; none before the schema exists. */
function counterValues(db: SqlJsDatabase): Record<string, number> {
  const values: Record<string, number> = {};
  try {
    each(db, "SELECT name, value FROM sequences", [], ([name, value]) => {
      values[String(name)] = Number(value);
    });
  } catch {
    // no counters yet
  }
  return values;
}

function fileSize(db: SqlJsDatabase): number {
  let size = 0;
  each(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size", [], ([n]) => {
    size = Number(n);
  });
  return size;
}

function exec(db: SqlJsDatabase, sql: string): void {
  db.exec(sql);
}

// Prepared statements are kept per connection and reused: preparing a
// statement compiles the programs of every trigger it fires, which costs more
// than running it. One in use is out of the cache, so a nested use of the
// same text prepares its own.
const MAX_CACHED_STATEMENTS = 256;
const statementCaches = new WeakMap<SqlJsDatabase, Map<string, Statement>>();

function take(db: SqlJsDatabase, sql: string): Statement {
  const cache = statementCaches.get(db);
  const cached = cache?.get(sql);
  if (cached) {
    cache!.delete(sql);
    return cached;
  }
  return db.prepare(sql);
}

function give(db: SqlJsDatabase, sql: string, statement: Statement): void {
  let cache = statementCaches.get(db);
  if (!cache) statementCaches.set(db, (cache = new Map()));
  statement.reset();
  if (cache.has(sql)) {
    statement.free();
    return;
  }
  cache.set(sql, statement);
  if (cache.size > MAX_CACHED_STATEMENTS) {
    const [oldest, old] = cache.entries().next().value as [string, Statement];
    cache.delete(oldest);
    old.free();
  }
}

function all<T>(db: SqlJsDatabase, sql: string, params: SqlValue[] = [], firstOnly = false): T[] {
  const statement = take(db, sql);
  try {
    statement.bind(params);
    const rows: T[] = [];
    while (statement.step()) {
      rows.push(statement.getAsObject() as T);
      if (firstOnly) break;
    }
    return rows;
  } finally {
    give(db, sql, statement);
  }
}

function each(db: SqlJsDatabase, sql: string, params: SqlValue[], onRow: (row: SqlValue[]) => void): void {
  const statement = take(db, sql);
  try {
    statement.bind(params);
    while (statement.step()) onRow(statement.get() as SqlValue[]);
  } finally {
    give(db, sql, statement);
  }
}

// One prepared statement per connection reads the change counters after every run.
const counterStatements = new WeakMap<SqlJsDatabase, Statement>();

function counters(db: SqlJsDatabase): { total: number; changes: number; lastId: number } {
  let statement = counterStatements.get(db);
  if (!statement) {
    statement = db.prepare("SELECT total_changes(), changes(), last_insert_rowid()");
    counterStatements.set(db, statement);
  }
  statement.reset();
  statement.step();
  const [total, changes, lastId] = statement.get();
  statement.reset();
  return { total: Number(total), changes: Number(changes), lastId: Number(lastId) };
}

// The main schema's cookie moves with every change of its tables, indexes or
// triggers; TEMP objects have their own.
const schemaStatements = new WeakMap<SqlJsDatabase, Statement>();

/** What tells a transaction that wrote from one that only read: row changes and the main schema. */
function writeMark(db: SqlJsDatabase): string {
  let statement = schemaStatements.get(db);
  if (!statement) {
    statement = db.prepare("SELECT total_changes(), schema_version FROM pragma_schema_version");
    schemaStatements.set(db, statement);
  }
  statement.reset();
  statement.step();
  const [total, schema] = statement.get();
  statement.reset();
  return `${String(total)}/${String(schema)}`;
}

function run(db: SqlJsDatabase, sql: string, params: SqlValue[] = []): RunResult {
  // changes() keeps the count of the last modifying statement, so a statement
  // that touched nothing is recognised by the connection's running total.
  const before = counters(db).total;
  const statement = take(db, sql);
  try {
    statement.bind(params);
    while (statement.step()) {
      // drain any rows (RETURNING)
    }
  } finally {
    give(db, sql, statement);
  }
  const after = counters(db);
  return { changes: after.total === before ? 0 : after.changes, lastId: after.lastId };
}

class Handle implements Database {
  private readonly lock = new FifoLock();
  private db: SqlJsDatabase | undefined;
  readonly connection: object = {};
  private writes = 0;
  /** Settles once every change record handed to the journal so far is durable (or failed). */
  private durable: Promise<unknown> = Promise.resolve();
  private readonly fileName: string;

  constructor(
    db: SqlJsDatabase,
    private readonly onWrite: (() => void) | undefined,
    private readonly journal: Journal | undefined,
  ) {
    this.db = db;
    this.fileName = (db as unknown as { filename: string }).filename;
    journal?.capture.watch(this.fileName);
  }

  get journaled(): boolean {
    return this.journal !== undefined;
  }

  exec(sql: string): Promise<void> {
    return this.writing((db) => {
      const before = writeMark(db);
      exec(db, sql);
      if (writeMark(db) !== before) this.notify();
    });
  }

  run(sql: string, params?: SqlValue[]): Promise<RunResult> {
    return this.writing((db) => {
      const result = run(db, sql, params);
      if (result.changes > 0) this.notify();
      return result;
    });
  }

  /**
   * A call that may write outside a transaction of ours: whatever it
   * committed becomes one change record, and the answer waits for it.
   */
  private async writing<T>(work: (db: SqlJsDatabase) => T): Promise<T> {
    let wait: Promise<unknown> | undefined;
    const result = await this.locked((db) => {
      try {
        return work(db);
      } finally {
        wait = this.record(db);
      }
    });
    await wait;
    return result;
  }

  /**
   * After a commit: hands what it wrote to the journal, in commit order, and
   * answers what to wait for before telling anyone that it happened.
   */
  private record(db: SqlJsDatabase): Promise<unknown> | undefined {
    if (!this.journal) return undefined;
    const change = this.journal.capture.take(this.fileName);
    if (!change) return undefined;
    const durable = this.journal.sink.append({ ...change, size: fileSize(db), counters: counterValues(db) });
    this.durable = durable.catch(() => undefined);
    return durable;
  }

  all<T = Row>(sql: string, params?: SqlValue[]): Promise<T[]> {
    return this.locked((db) => all<T>(db, sql, params));
  }

  get<T = Row>(sql: string, params?: SqlValue[]): Promise<T | undefined> {
    return this.locked((db) => all<T>(db, sql, params, true)[0]);
  }

  each(sql: string, params: SqlValue[], onRow: (row: SqlValue[]) => void): Promise<void> {
    return this.locked((db) => each(db, sql, params, onRow));
  }

  tx<T>(fn: (q: Query) => Promise<T> | T): Promise<T> {
    return this.transaction(fn, true);
  }

  backgroundTx<T>(fn: (q: Query) => Promise<T> | T): Promise<T> {
    return this.transaction(fn, false);
  }

  private async transaction<T>(fn: (q: Query) => Promise<T> | T, notifies: boolean): Promise<T> {
    // A committed change's answer waits for its own record; one that only
    // read waits for the records before it, so that no answer shows a state
    // that a crash could still take back.
    let wait: Promise<unknown> = this.durable;
    const result = await this.locked(async (db) => {
      wait = this.record(db) ?? this.durable; // anything written outside a transaction before
      const before = notifies ? writeMark(db) : "";
      exec(db, "BEGIN IMMEDIATE");
      const q = new TxQuery(db, this.connection);
      let result: T;
      try {
        result = await fn(q);
        exec(db, "COMMIT");
      } catch (error) {
        try {
          exec(db, "ROLLBACK");
        } catch {
          // COMMIT may already have ended the transaction; the first error matters
        }
        // What the rollback wrote back is the file as it was: no record.
        this.journal?.capture.drop(this.fileName);
        throw error;
      } finally {
        q.end();
      }
      // A transaction that only read leaves the image as it was: nothing to save.
      if (notifies && writeMark(db) !== before) this.notify();
      wait = this.record(db) ?? this.durable;
      return result;
    });
    await wait;
    return result;
  }

  snapshot(): Promise<Uint8Array> {
    return this.locked((db) => {
      const image = db.export();
      exec(db, "PRAGMA foreign_keys = ON");
      return image;
    });
  }

  close(): Promise<void> {
    return this.locked((db) => {
      this.journal?.capture.unwatch(this.fileName);
      db.close();
      this.db = undefined;
    });
  }

  private locked<T>(work: (db: SqlJsDatabase) => T | Promise<T>): Promise<T> {
    return this.lock.run(() => {
      if (!this.db) throw new Error("database is closed");
      return work(this.db);
    });
  }

  get changeCount(): number {
    return this.writes;
  }

  private notify(): void {
    this.writes++;
    if (!this.onWrite) return;
    try {
      this.onWrite();
    } catch (error) {
      // The write has happened; a failing listener must not turn it into a failure.
      console.error("onWrite listener failed", error);
    }
  }
}

/** The query object of one transaction: no lock, no notification, dead after the transaction. */
class TxQuery implements Query {
  private open = true;

  constructor(
    private readonly db: SqlJsDatabase,
    readonly connection: object,
  ) {}

  end(): void {
    this.open = false;
  }

  async exec(sql: string): Promise<void> {
    exec(this.live(), sql);
  }

  async run(sql: string, params?: SqlValue[]): Promise<RunResult> {
    return run(this.live(), sql, params);
  }

  async all<T = Row>(sql: string, params?: SqlValue[]): Promise<T[]> {
    return all<T>(this.live(), sql, params);
  }

  async get<T = Row>(sql: string, params?: SqlValue[]): Promise<T | undefined> {
    return all<T>(this.live(), sql, params, true)[0];
  }

  async each(sql: string, params: SqlValue[], onRow: (row: SqlValue[]) => void): Promise<void> {
    each(this.live(), sql, params, onRow);
  }

  private live(): SqlJsDatabase {
    if (!this.open) throw new Error("transaction has ended");
    return this.db;
  }
}
