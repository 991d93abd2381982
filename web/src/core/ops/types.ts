// The shapes shared by the operation table, its dispatch and every service.
import type { Query } from "../db/types";
import type { Actor } from "../base/roles";

export interface OpContext {
  actor: Actor;
  /** The current instant; services take the time only from here. */
  clock: () => Date;
  /** The operation's own transaction. */
  q: Query;
}

export type Operation = (ctx: OpContext, arg: unknown) => Promise<unknown> | unknown;
export type OperationSet = Record<string, Operation>;
