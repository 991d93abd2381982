// The handle with a check run at the start of every transaction, under the
// lock, before the transaction's own work: a request that may no longer run
// (too late, its user demoted) is refused right where its writes would begin.
import type { Database, Query } from "./types";

export function guardedHandle(db: Database, guard: (q: Query) => unknown): Database {
  return {
    connection: db.connection,
    get changeCount() {
      return db.changeCount;
    },
    get journaled() {
      return db.journaled;
    },
    backgroundTx: (fn) => db.backgroundTx(fn),
    exec: (sql) => db.exec(sql),
    run: (sql, params) => db.run(sql, params),
    all: (sql, params) => db.all(sql, params),
    get: (sql, params) => db.get(sql, params),
    each: (sql, params, onRow) => db.each(sql, params, onRow),
    snapshot: () => db.snapshot(),
    close: () => db.close(),
    tx: (fn) =>
      db.tx(async (q: Query) => {
        await guard(q);
        return fn(q);
      }),
  };
}
