// The local operation set of a signed-in user: api.<name>(arg) is dispatch
// with that user and the real clock.
import type { Actor } from "../base/roles";
import type { Database } from "../db/types";
import { dispatch } from "./dispatch";
import { findOperation } from "./registry";

export type Api = Record<string, (arg?: unknown) => Promise<any>>;

export function makeApi(db: Database, actor: Actor, clock: () => Date = () => new Date()): Api {
  return new Proxy({} as Api, {
    get(_target, name) {
      // Only registered names are callable; anything else (then, toString…) is absent.
      if (typeof name !== "string" || !findOperation(name)) return undefined;
      return (arg?: unknown) => dispatch(db, { actor, clock }, name, arg);
    },
    has(_target, name) {
      return typeof name === "string" && findOperation(name) !== undefined;
    },
  });
}
