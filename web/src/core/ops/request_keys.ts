// Request keys: a creating operation called again with the key of an earlier
// call (a till or a device retrying after a lost answer) answers what that
// call created and changes nothing. The key is stored in the operation's own
// transaction with the operation, its user, a fingerprint of its argument and
// its result, so a rolled-back call leaves no key and may be sent again.
import { AppError } from "../base/errors";
import { timestamp } from "../units";
import type { OpContext, Operation } from "./types";

/** A stored key is kept this long at least; older ones are pruned as new ones come. */
export const REQUEST_KEY_KEEP_MS = 48 * 60 * 60_000;

/** The caller's random id: 128 bits or more as letters, digits, "-" or "_". */
const KEY_PATTERN = /^[A-Za-z0-9_-]{16,64}$/;

interface StoredKey {
  operation: string;
  fingerprint: string;
  user_id: number;
  result: string | null;
}

/** JSON with every object's keys in order, so equal arguments give equal text. */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((v) => canonicalJson(v ?? null)).join(",")}]`;
  if (value !== null && typeof value === "object") {
    const record = value as Record<string, unknown>;
    const fields = Object.keys(record)
      .filter((k) => record[k] !== undefined && typeof record[k] !== "function")
      .sort()
      .map((k) => `${JSON.stringify(k)}:${canonicalJson(record[k])}`);
    return `{${fields.join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

async function fingerprint(arg: unknown): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(canonicalJson(arg)));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The key of a call and its argument without it; no key (absent or null) gives nothing. */
function splitKey(arg: unknown): { key: string; rest: Record<string, unknown> } | undefined {
  if (arg === null || typeof arg !== "object" || Array.isArray(arg) || !Object.hasOwn(arg, "requestKey")) return undefined;
  const { requestKey, ...rest } = arg as Record<string, unknown>;
  if (requestKey === undefined || requestKey === null) return undefined;
  if (typeof requestKey !== "string" || !KEY_PATTERN.test(requestKey)) throw new AppError("invalid");
  return { key: requestKey, rest };
}

/**
 * Runs `run` once per request key. Without a key the call runs as any other.
 * A repeat by the same user with the same operation and argument answers the
 * stored result; any other use of a known key fails with "invalid".
 */
export async function runOnce(ctx: OpContext, name: string, arg: unknown, run: Operation): Promise<unknown> {
  const keyed = splitKey(arg);
  if (keyed === undefined) return run(ctx, arg);
  const { key, rest } = keyed;
  const print = await fingerprint(rest);
  const seen = await ctx.q.get<StoredKey>(
    "SELECT operation, fingerprint, user_id, result FROM request_keys WHERE request_key = ?",
    [key],
  );
  if (seen !== undefined) {
    if (seen.operation !== name || seen.fingerprint !== print || seen.user_id !== ctx.actor.id) throw new AppError("invalid");
    return seen.result === null ? undefined : JSON.parse(seen.result);
  }
  const result = await run(ctx, rest);
  const now = ctx.clock();
  await ctx.q.run("DELETE FROM request_keys WHERE created_at < ?", [timestamp(new Date(now.getTime() - REQUEST_KEY_KEEP_MS))]);
  await ctx.q.run(
    "INSERT INTO request_keys (request_key, operation, fingerprint, user_id, result, created_at) VALUES (?, ?, ?, ?, ?, ?)",
    [key, name, print, ctx.actor.id, result === undefined ? null : JSON.stringify(result), timestamp(now)],
  );
  return result;
}
