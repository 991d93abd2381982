// The main station's operation sets: api.<name>(arg) is dispatch with the
// signed-in user and the clock; the station's own set runs without a user.
import type { Actor } from "../core/base";
import type { Database } from "../core/db/types";
import { dispatch, dispatchStation } from "../core/ops";
import { CONTRACT, type Api, type StationApi } from "./contract";
import "./operations";

function isEntry(name: unknown, station: boolean): name is keyof typeof CONTRACT {
  return (
    typeof name === "string" &&
    Object.hasOwn(CONTRACT, name) &&
    (CONTRACT[name as keyof typeof CONTRACT].kind === "station") === station
  );
}

function operationSet<T extends object>(station: boolean, call: (name: string, arg: unknown) => Promise<unknown>): T {
  return new Proxy({} as T, {
    get(_target, name) {
      // Only names of the contract are callable; anything else (then, toString…) is absent.
      if (!isEntry(name, station)) return undefined;
      return (arg?: unknown) => call(name, arg);
    },
    has(_target, name) {
      return isEntry(name, station);
    },
  });
}

/**
 * The operations of a user signed in at the main station itself, its tools
 * included. `onActor` hears the user as read for every call.
 */
export function makeApi(
  db: Database,
  actor: Actor,
  clock: () => Date = () => new Date(),
  onActor?: (actor: Actor) => void,
): Api {
  return operationSet<Api>(false, (name, arg) => dispatch(db, { actor, clock, local: true, onActor }, name, arg));
}

export function makeStationApi(db: Database, clock: () => Date = () => new Date()): StationApi {
  return operationSet<StationApi>(true, (name, arg) => dispatchStation(db, clock, name, arg));
}
