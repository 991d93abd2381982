export { openDatabase } from "./database";
export { runMigrations, CURRENT_SCHEMA_VERSION, MIGRATIONS } from "./migrations";
export type { Migration } from "./migrations";
export { FifoLock } from "./fifo_lock";
export type { Database, Query, Row, RunResult, SqlValue, OpenOptions } from "./types";
export { timeRangeFilter } from "./time_range";
export type { TimeRange } from "./time_range";
export { onSessionStart } from "./session_start";
export type { SessionStart } from "./session_start";
