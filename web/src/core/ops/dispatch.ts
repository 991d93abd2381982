// Runs one core operation by name, as one transaction for one user.
import { AppError } from "../base/errors";
import type { Actor } from "../base/roles";
import type { Database } from "../db/types";
import { findOperation } from "./registry";

export interface DispatchContext {
  actor: Actor;
  clock: () => Date;
}

export async function dispatch(db: Database, context: DispatchContext, name: string, arg?: unknown): Promise<unknown> {
  const operation = findOperation(name);
  if (!operation || !context?.actor) throw new AppError("forbidden");
  const { actor, clock } = context;
  // The operation checks permission, then its argument, then writes; any
  // failure rolls back the whole transaction and reaches the caller unchanged.
  return db.tx(async (q) => operation({ actor, clock, q }, arg));
}
