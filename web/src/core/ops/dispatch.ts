// Runs one core operation by name, as one transaction for one user.
import { AppError } from "../base/errors";
import { requirePermission } from "../base/permissions";
import type { Actor } from "../base/roles";
import type { Database, Query } from "../db/types";
import { findOperation } from "./registry";
import { runOnce } from "./request_keys";

export interface DispatchContext {
  /** The signed-in user; only its id is trusted; the rest is read again. */
  actor: Actor;
  clock: () => Date;
  /** Set for a request relayed from a LAN device. */
  fromLan?: boolean;
}

/**
 * The user as the database has it now. Another manager may have disabled or
 * demoted them since they signed in: a disabled or removed user's session ends.
 */
async function currentActor(q: Query, id: unknown): Promise<Actor> {
  const row = Number.isSafeInteger(id)
    ? await q.get<Actor>("SELECT id, username, display_name, role, active FROM users WHERE id = ?", [id as number])
    : undefined;
  if (!row || row.active !== 1) throw new AppError("session_expired");
  return row;
}

export async function dispatch(db: Database, context: DispatchContext, name: string, arg?: unknown): Promise<unknown> {
  const entry = findOperation(name);
  if (!entry || entry.access === "station" || !context?.actor) throw new AppError("forbidden");
  if (entry.mainStationOnly && context.fromLan) throw new AppError("forbidden");
  const { clock } = context;
  // The permission, then the operation's own checks of its argument, then its
  // writes; any failure rolls back the whole transaction and reaches the caller unchanged.
  return db.tx(async (q) => {
    const actor = await currentActor(q, context.actor.id);
    if (entry.access !== "signed_in" && entry.access !== "service") requirePermission(actor, entry.access);
    const ctx = { actor, clock, q };
    return entry.keyed ? runOnce(ctx, name, arg, entry.run) : entry.run(ctx, arg);
  });
}

/** Runs an operation of the main station itself, which has no user (sign-in, setup, background work). */
export async function dispatchStation(db: Database, clock: () => Date, name: string, arg?: unknown): Promise<unknown> {
  const entry = findOperation(name);
  if (!entry || entry.access !== "station") throw new AppError("forbidden");
  return entry.run({ db, clock }, arg);
}
