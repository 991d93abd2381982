// The minute timer's decision while someone is signed in.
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
