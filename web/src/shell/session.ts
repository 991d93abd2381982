// The minute timer's decision while someone is signed in.
import type { Api } from "../api";
import { isAppError } from "../core/base";
import type { Role } from "../core/base/roles";

export const IDLE_LIMIT_MS = 30 * 60_000;
export const SUPPORT_LIMIT_MS = 120 * 60_000;
export const SESSION_TICK_MS = 60_000;

export type SessionVerdict = "idle" | "support_limit" | "refresh";

export function sessionVerdict(input: {
  now: number;
  lastInput: number;
  signedInAt: number;
  role: Role;
}): SessionVerdict {
  if (input.now - input.lastInput > IDLE_LIMIT_MS) return "idle";
  if (input.role === "admin" && input.now - input.signedInAt > SUPPORT_LIMIT_MS) return "support_limit";
  return "refresh";
}

/**
 * The same operation set, calling `onExpired` when the main station has ended
 * the user's session, and `onForbidden` when it refused a call (the user's
 * role may have changed since sign-in).
 */
export function endingOnExpiry(api: Api, onExpired: () => void, onForbidden?: () => void): Api {
  return new Proxy(api, {
    get(target, name, receiver) {
      const call: unknown = Reflect.get(target, name, receiver);
      if (typeof call !== "function") return call;
      return async (arg?: unknown) => {
        try {
          return await (call as (arg?: unknown) => Promise<unknown>)(arg);
        } catch (error) {
          if (isAppError(error) && error.code === "session_expired") onExpired();
          if (isAppError(error) && error.code === "forbidden") onForbidden?.();
          throw error;
        }
      };
    },
  });
}
