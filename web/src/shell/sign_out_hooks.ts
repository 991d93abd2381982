// Work a screen needs done before its user is signed out (the till parks an
// unfinished cart). Screens register here; the shell never imports a screen.
import type { Actor } from "../core/base/roles";
import type { Api } from "../api";

export type SignOutReason = "user" | "idle" | "support_limit";

export interface SignOutContext {
  api: Api;
  user: Actor;
  reason: SignOutReason;
}

type Hook = (context: SignOutContext) => Promise<void> | void;

const hooks = new Set<Hook>();

/** Registers a hook; the returned function removes it. */
export function beforeSignOut(hook: Hook): () => void {
  hooks.add(hook);
  return () => hooks.delete(hook);
}

/** Runs every hook; a failing hook is logged and never keeps the user signed in. */
export async function runBeforeSignOut(context: SignOutContext): Promise<void> {
  for (const hook of [...hooks]) {
    try {
      await hook(context);
    } catch (err) {
      console.error(err);
    }
  }
}
