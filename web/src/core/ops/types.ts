// The shapes shared by the operation table, its dispatch and every service.
import type { Database, Query } from "../db/types";
import type { Actor } from "../base/roles";
import type { Permission } from "../base/permissions";

export interface OpContext {
  actor: Actor;
  /** The current instant; services take the time only from here. */
  clock: () => Date;
  /** The operation's own transaction. */
  q: Query;
}

export type Operation = (ctx: OpContext, arg: unknown) => Promise<unknown> | unknown;
export type OperationSet = Record<string, Operation>;

/**
 * Who may call an operation: a permission checked before it runs; any
 * signed-in user; a rule of the service itself; or the main station alone,
 * with no user (sign-in, first-run setup, its background work).
 */
export type Access = Permission | "signed_in" | "service" | "station";

export interface StationContext {
  db: Database;
  clock: () => Date;
}

/** A station operation runs its own transactions: sign-in records a failure even when it refuses. */
export type StationOperation = (ctx: StationContext, arg: unknown) => Promise<unknown> | unknown;
export type StationOperationSet = Record<string, StationOperation>;

export type OperationEntry =
  | {
      access: Exclude<Access, "station">;
      run: Operation;
      /** Only at the main station, never for a LAN device (hardware that hangs on the station). */
      mainStationOnly?: boolean;
      /** Takes a request key: a repeated call answers the first one's result (request_keys.ts). */
      keyed?: boolean;
    }
  | { access: "station"; run: StationOperation };
