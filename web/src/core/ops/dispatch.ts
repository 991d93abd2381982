// Runs one core operation by name: the one door of every change. The user is
// read again and the contract's access checked inside the transaction that
// does the work (a tool: inside every transaction it opens).
import { AppError } from "../base/errors";
import { hasPermission, requirePermission, type Permission } from "../base/permissions";
import type { Actor } from "../base/roles";
import { guardedHandle } from "../db/guarded_handle";
import type { Database, Query } from "../db/types";
import { findOperation } from "./registry";
import { runOnce } from "./request_keys";
import { requireNotSetUp } from "./setup_state";
import type { OpContext, OperationEntry, UserAccess } from "./types";

export interface DispatchContext {
  /** The signed-in user; only its id is trusted; the rest is read again. */
  actor: Actor;
  clock: () => Date;
  /** The main station's own window: only there are its tools offered, never to a LAN device. */
  local?: boolean;
  /** Told the user as read for this call: the shell follows a changed role with it. */
  onActor?: (actor: Actor) => void;
}

type UserEntry = Extract<OperationEntry, { access: UserAccess }>;

const doneListeners = new Set<(name: string) => void>();

/** Hears the name of every user operation that has committed: the station's follow-up work (a copy after a shift close). */
export function onOperationDone(listener: (name: string) => void): () => void {
  doneListeners.add(listener);
  return () => doneListeners.delete(listener);
}

function tellDone(name: string): void {
  for (const listener of doneListeners) {
    try {
      listener(name);
    } catch (error) {
      console.error(error);
    }
  }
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

function requireAccess(access: UserAccess, actor: Actor, arg: unknown): void {
  if (access === "signed_in" || access === "service") return;
  const needed: readonly Permission[] = typeof access === "function" ? access(arg) : [access];
  for (const permission of needed) requirePermission(actor, permission);
}

function userEntry(name: string): UserEntry | undefined {
  const entry = findOperation(name);
  return entry && entry.access !== "station" && entry.access !== "not_set_up" ? (entry as UserEntry) : undefined;
}

export async function dispatch(db: Database, context: DispatchContext, name: string, arg?: unknown): Promise<unknown> {
  const entry = userEntry(name);
  if (!entry || !context?.actor) throw new AppError("forbidden");
  if ((entry.tool === true || entry.mainStationOnly === true) && context.local !== true) throw new AppError("forbidden");
  const { clock } = context;
  const checked = async (q: Query): Promise<Actor> => {
    const actor = await currentActor(q, context.actor.id);
    context.onActor?.(actor);
    requireAccess(entry.access, actor, arg);
    return actor;
  };
  if (entry.tool === true) {
    const actor = await db.tx(checked);
    return entry.run({ actor, clock, db: guardedHandle(db, checked), stationDb: db }, arg);
  }
  // The access, then the operation's own checks of its argument, then its
  // writes; any failure rolls back the whole transaction and reaches the caller unchanged.
  const result = await db.tx(async (q) => {
    const actor = await checked(q);
    const ctx: OpContext = { actor, clock, q };
    if (entry.shows) ctx.granted = new Set(entry.shows.filter((p) => hasPermission(actor.role, p)));
    return entry.keyed ? runOnce(ctx, name, arg, entry.run) : entry.run(ctx, arg);
  });
  tellDone(name);
  return result;
}

/**
 * Runs an operation of the main station itself, which has no user (sign-in,
 * background work), or one that runs only before the shop is set up.
 */
export async function dispatchStation(db: Database, clock: () => Date, name: string, arg?: unknown): Promise<unknown> {
  const entry = findOperation(name);
  if (entry?.access === "station") return entry.run({ db, clock }, arg);
  if (entry?.access === "not_set_up") {
    await db.tx(requireNotSetUp);
    return entry.run({ db: guardedHandle(db, requireNotSetUp), clock }, arg);
  }
  throw new AppError("forbidden");
}
