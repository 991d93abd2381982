// A short fingerprint of a user's stored password hash. Every password change
// stores a fresh salted hash, so a changed stamp means a changed password.
import type { Actor } from "../../core/base";
import type { Query } from "../../core/db/types";
import { publicUser, userById } from "./user_rows";

export async function credentialStamp(passwordHash: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(passwordHash));
  return Array.from(new Uint8Array(digest).subarray(0, 16), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The active user with that id and the stamp of their password; nothing for a disabled or missing user. */
export async function activeUserWithStamp(
  q: Query,
  id: number,
): Promise<{ user: Actor; stamp: string } | undefined> {
  const row = await userById(q, id);
  if (row === undefined || row.active !== 1) return undefined;
  return { user: publicUser(row), stamp: await credentialStamp(row.password_hash) };
}
