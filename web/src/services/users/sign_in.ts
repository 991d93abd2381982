// Signing in with a user name and password, with the lockout after failures.
import { writeAudit } from "../../core/base";
import type { Actor } from "../../core/base";
import type { Database, Query } from "../../core/db/types";
import { timestamp } from "../../core/units";
import type { Clock } from "./clock";
import { credentialStamp } from "./credential_stamp";
import { dummyPasswordHash, verifyPassword } from "./password_hash";
import { publicUser, userByName } from "./user_rows";

export const MAX_FAILED_ATTEMPTS = 5;
export const LOCKOUT_MINUTES = 15;

export type SignInResult =
  | { ok: true; user: Actor }
  | { ok: false; reason: "invalid" }
  | { ok: false; reason: "locked"; minutes: number };

/** A user's failures in a row, and the end of the lock they led to (a timestamp). */
export interface FailureState {
  failed: number;
  lockedUntil: string | null;
}

/**
 * Where failed sign-ins are counted and the lock kept. The main station
 * keeps them on the user; a LAN device has its own, so a device can lock a
 * user out of that device only.
 */
export interface SignInFailures {
  read(user: { id: number; failed_attempts: number; locked_until: string | null }): FailureState;
  write(q: Query, userId: number, state: FailureState): Promise<void>;
  /** Added to the sign-in's audit entries: where it was tried. */
  where?: Record<string, unknown>;
}

/** The main station's own count and lock, in the user's row. */
export const stationFailures: SignInFailures = {
  read: (user) => ({ failed: user.failed_attempts, lockedUntil: user.locked_until }),
  write: async (q, userId, state) => {
    await q.run("UPDATE users SET failed_attempts = ?, locked_until = ? WHERE id = ?", [state.failed, state.lockedUntil, userId]);
  },
};

export function signIn(
  db: Database,
  clock: Clock,
  username: string,
  password: string,
): Promise<SignInResult> {
  return db.tx(async (q) => (await signInOn(q, clock, username, password)).result);
}

/**
 * Sign-in inside the caller's transaction. On success it also gives the
 * stamp of the password that was checked, for sessions that must end when
 * the password changes.
 */
export async function signInOn(
  q: Query,
  clock: Clock,
  username: string,
  password: string,
  failures: SignInFailures = stationFailures,
): Promise<{ result: SignInResult; stamp?: string }> {
  // Made on the first attempt of the page whatever the name, so that this
  // one-time cost tells nothing either.
  const dummy = await dummyPasswordHash();
  const now = clock();
  const name = typeof username === "string" ? username.trim() : "";
  const given = typeof password === "string" ? password : "";
  const row = await userByName(q, name);
  if (row === undefined || row.active !== 1 || row.role === "admin") {
    // Same cost as a real check, so the answer does not tell which names exist.
    await verifyPassword(given, dummy);
    return { result: { ok: false, reason: "invalid" } };
  }
  const state = failures.read(row);
  if (state.lockedUntil !== null && state.lockedUntil > timestamp(now)) {
    const left = Date.parse(state.lockedUntil) - now.getTime();
    return { result: { ok: false, reason: "locked", minutes: Math.ceil(left / 60_000) } };
  }
  const where = failures.where;
  if (await verifyPassword(given, row.password_hash)) {
    await failures.write(q, row.id, { failed: 0, lockedUntil: null });
    await writeAudit(q, row.id, "login", "user", row.id, where);
    return { result: { ok: true, user: publicUser(row) }, stamp: await credentialStamp(row.password_hash) };
  }
  const attempts = state.failed + 1;
  if (attempts >= MAX_FAILED_ATTEMPTS) {
    const until = timestamp(new Date(now.getTime() + LOCKOUT_MINUTES * 60_000));
    await failures.write(q, row.id, { failed: 0, lockedUntil: until });
    await writeAudit(q, row.id, "lockout", "user", row.id, { until, ...where });
    return { result: { ok: false, reason: "locked", minutes: LOCKOUT_MINUTES } };
  }
  await failures.write(q, row.id, { failed: attempts, lockedUntil: state.lockedUntil });
  await writeAudit(q, row.id, "login_failed", "user", row.id, { attempt: attempts, ...where });
  return { result: { ok: false, reason: "invalid" } };
}
