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
  if (row.locked_until !== null && row.locked_until > timestamp(now)) {
    const left = Date.parse(row.locked_until) - now.getTime();
    return { result: { ok: false, reason: "locked", minutes: Math.ceil(left / 60_000) } };
  }
  if (await verifyPassword(given, row.password_hash)) {
    await q.run("UPDATE users SET failed_attempts = 0, locked_until = NULL WHERE id = ?", [row.id]);
    await writeAudit(q, row.id, "login", "user", row.id);
    return { result: { ok: true, user: publicUser(row) }, stamp: await credentialStamp(row.password_hash) };
  }
  const attempts = row.failed_attempts + 1;
  if (attempts >= MAX_FAILED_ATTEMPTS) {
    const until = timestamp(new Date(now.getTime() + LOCKOUT_MINUTES * 60_000));
    await q.run("UPDATE users SET locked_until = ?, failed_attempts = 0 WHERE id = ?", [until, row.id]);
    await writeAudit(q, row.id, "lockout", "user", row.id, { until });
    return { result: { ok: false, reason: "locked", minutes: LOCKOUT_MINUTES } };
  }
  await q.run("UPDATE users SET failed_attempts = ? WHERE id = ?", [attempts, row.id]);
  await writeAudit(q, row.id, "login_failed", "user", row.id, { attempt: attempts });
  return { result: { ok: false, reason: "invalid" } };
}
