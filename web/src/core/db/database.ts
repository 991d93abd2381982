// The database handle: one in-memory SQLite database behind a FIFO lock.
import type { Database as SqlJsDatabase, Statement } from "sql.js";
import { loadEngine } from "./engine";
import { FifoLock } from "./fifo_lock";
import type { Database, OpenOptions, Query, Row, RunResult, SqlValue } from "./types";

export async function openDatabase(options: OpenOptions = {}): Promise<Database> {
  const SQL = await loadEngine();
  const data = options.data && options.data.length > 0 ? options.data : undefined;
  const db = new SQL.Database(data);
  try {
    // A damaged image fails here, on its first read.
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = MEMORY");
  } catch (error) {
    db.close();
    throw error;
  }
  return new Handle(db, options.onWrite);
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

  constructor(
    db: SqlJsDatabase,
    private readonly onWrite: (() => void) | undefined,
  ) {
    this.db = db;
  }

  exec(sql: string): Promise<void> {
    return this.locked((db) => {
      const before = writeMark(db);
      exec(db, sql);
      if (writeMark(db) !== before) this.notify();
    });
  }

  run(sql: string, params?: SqlValue[]): Promise<RunResult> {
    return this.locked((db) => {
      const result = run(db, sql, params);
      if (result.changes > 0) this.notify();
      return result;
    });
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

  private transaction<T>(fn: (q: Query) => Promise<T> | T, notifies: boolean): Promise<T> {
    return this.locked(async (db) => {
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
        throw error;
      } finally {
        q.end();
      }
      // A transaction that only read leaves the image as it was: nothing to save.
      if (notifies && writeMark(db) !== before) this.notify();
      return result;
    });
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
