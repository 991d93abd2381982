// Work that starts beside every database opened at the current schema: the
// in-memory structures (TEMP tables and triggers, indexes in JavaScript) that
// services derive from the stored tables and keep current while it is open.
// They live only as long as the handle and never reach the image.
import type { Database } from "./types";

export type SessionStart = (db: Database) => void;

const starts = new Set<SessionStart>();

/** Adds work to start on every database brought to the current schema; adding it again changes nothing. */
export function onSessionStart(start: SessionStart): void {
  starts.add(start);
}

/** Starts every registered piece of work; one that fails leaves the database usable without it. */
export function startSession(db: Database): void {
  for (const start of starts) {
    try {
      start(db);
    } catch (error) {
      console.error("session start failed", error);
    }
  }
}
