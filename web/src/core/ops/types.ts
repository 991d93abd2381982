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
  /**
   * Which of the entry's further permissions (those that widen what it shows,
   * such as the profit figures) the actor holds. The contract decides; the
   * service only asks.
   */
  granted?: ReadonlySet<Permission>;
}

export type Operation = (ctx: OpContext, arg: unknown) => Promise<unknown> | unknown;
export type OperationSet = Record<string, Operation>;

/**
 * Who may call an operation: a permission checked before it runs; any
 * signed-in user; a rule of the service itself that depends on the data (one's
 * own shift); permissions that follow from the argument (a party's kind, a
 * discount), worked out before the operation runs; the main station alone,
 * with no user (sign-in, its background work); or the main station before the
 * shop is set up (first-run setup).
 */
export type Access = Permission | "signed_in" | "service" | PermissionsOfArg | "station" | "not_set_up";

/** The permissions a call needs, from its argument; it throws for an argument it cannot read. */
export type PermissionsOfArg = (arg: unknown) => readonly Permission[];

/** The access of an operation a signed-in user calls. */
export type UserAccess = Exclude<Access, "station" | "not_set_up">;

export interface StationContext {
  db: Database;
  clock: () => Date;
}

/** A station operation runs its own transactions: sign-in records a failure even when it refuses. */
export type StationOperation = (ctx: StationContext, arg: unknown) => Promise<unknown> | unknown;
export type StationOperationSet = Record<string, StationOperation>;

/**
 * What a tool of the main station gets: the user as checked, and a handle
 * whose every transaction reads that user again and checks the access first.
 */
export interface ToolContext {
  actor: Actor;
  clock: () => Date;
  db: Database;
  /** The station's own handle, for what serves no one user (the LAN relay it starts). */
  stationDb: Database;
}

/** A tool works outside one transaction: backups, restores, the LAN listener. */
export type ToolOperation = (ctx: ToolContext, arg: unknown) => Promise<unknown> | unknown;
export type ToolOperationSet = Record<string, ToolOperation>;

export type OperationEntry =
  | {
      access: UserAccess;
      run: Operation;
      /** Only at the main station, never for a LAN device (hardware that hangs on the station). */
      mainStationOnly?: boolean;
      /** Takes a request key: a repeated call answers the first one's result (request_keys.ts). */
      keyed?: boolean;
      /** Further permissions that widen the result; those the actor holds are in `granted`. */
      shows?: readonly Permission[];
      tool?: false;
    }
  /** A tool of the main station: never over the LAN. */
  | { access: UserAccess; tool: true; run: ToolOperation }
  | { access: "station"; run: StationOperation }
  /** Before setup: every transaction of its handle checks that the shop is not set up yet. */
  | { access: "not_set_up"; run: StationOperation };
