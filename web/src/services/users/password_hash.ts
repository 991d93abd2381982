// Argon2id password hashes in PHC string form.
import { argon2id, argon2Verify } from "hash-wasm";

export const PASSWORD_HASH_PARAMS = {
  parallelism: 1,
  iterations: 2,
  memorySize: 19456,
  hashLength: 32,
} as const;

const SALT_BYTES = 16;

/** A fresh salted hash: $argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>. */
export async function hashPassword(password: string): Promise<string> {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  return argon2id({ ...PASSWORD_HASH_PARAMS, password, salt, outputType: "encoded" });
}

/**
 * True when `password` matches `stored`. The parameters come from the stored
 * string, so older hashes keep verifying; anything that is not an Argon2 PHC
 * string (such as the support account's "!") never verifies.
 */
export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  if (!stored.startsWith("$argon2")) return false;
  try {
    return await argon2Verify({ password, hash: stored });
  } catch {
    return false;
  }
}

let dummyHash: Promise<string> | undefined;

/**
 * A hash of a fixed text with the same parameters, made once per page: checking
 * a password against it costs as much as checking a real user's.
 */
export function dummyPasswordHash(): Promise<string> {
  dummyHash ??= hashPassword("qantel-no-such-user");
  return dummyHash;
}
