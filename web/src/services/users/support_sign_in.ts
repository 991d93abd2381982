// The vendor's support sign-in: a request code read to the vendor, and the
// signed reply that lets the support account in without a password.
import { ed25519 } from "@noble/curves/ed25519.js";
import { AppError, writeAudit } from "../../core/base";
import type { Actor } from "../../core/base";
import type { Database, Query } from "../../core/db/types";
import { businessDay, timestamp } from "../../core/units";
import { base32Decode, base32Encode } from "./base32";
import type { Clock } from "./clock";
import { publicUser, userById } from "./user_rows";
import type { UserRow } from "./user_rows";

export const SUPPORT_CODE_MINUTES = 15;
const SIGNATURE_BYTES = 64;
const DAY_ZERO = Date.UTC(2025, 0, 1);

export interface SupportChallenge {
  /** The 16 bytes the vendor signs (after the prefix). */
  bytes: Uint8Array;
  /** The bytes in Base32, in groups of four joined by "-". */
  text: string;
  /** Timestamp of when the code was made. */
  createdAt: string;
}

/** The vendor's key and domain prefix built into this program. */
export interface SupportKey {
  publicKey: Uint8Array;
  prefix: Uint8Array;
}

function hexBytes(hex: string): Uint8Array {
  return Uint8Array.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

export function builtInSupportKey(): SupportKey {
  return {
    publicKey: hexBytes(__QANTEL_SUPPORT_PUBLIC_KEY__),
    prefix: new TextEncoder().encode(__QANTEL_SUPPORT_PREFIX__),
  };
}

function challengeText(bytes: Uint8Array): string {
  return (base32Encode(bytes).match(/.{1,4}/g) ?? []).join("-");
}

/** Bytes 0-5 from the installation id, 6-13 random, 14-15 days since 2025-01-01. */
export function supportChallenge(db: Database, clock: Clock): Promise<SupportChallenge> {
  return db.tx(async (q) => {
    const now = clock();
    const bytes = new Uint8Array(16);
    const row = await q.get<{ value: string }>("SELECT value FROM app_state WHERE key = 'install_id'");
    const id = row?.value ?? "";
    for (let i = 0; i < 6 && /^[0-9a-fA-F]{2}$/.test(id.slice(2 * i, 2 * i + 2)); i++) {
      bytes[i] = parseInt(id.slice(2 * i, 2 * i + 2), 16);
    }
    bytes.set(crypto.getRandomValues(new Uint8Array(8)), 6);
    const day = Date.parse(`${businessDay(now)}T00:00:00.000Z`);
    const days = Math.min(0xffff, Math.max(0, Math.round((day - DAY_ZERO) / 86_400_000)));
    bytes[14] = days >> 8;
    bytes[15] = days & 0xff;
    return { bytes, text: challengeText(bytes), createdAt: timestamp(now) };
  });
}

/** True when `reply` is the vendor's Ed25519 signature (strict RFC 8032) of prefix ‖ challenge. */
export function verifySupportReply(
  challenge: Uint8Array,
  reply: string,
  key: SupportKey = builtInSupportKey(),
): boolean {
  const normalised = reply.toUpperCase().replace(/[^A-Z2-7]/g, "");
  const signature = base32Decode(normalised);
  if (signature === undefined || signature.length !== SIGNATURE_BYTES) return false;
  if (base32Encode(signature) !== normalised) return false;
  const message = new Uint8Array(key.prefix.length + challenge.length);
  message.set(key.prefix);
  message.set(challenge, key.prefix.length);
  try {
    return ed25519.verify(signature, message, key.publicKey, { zip215: false });
  } catch {
    return false;
  }
}

async function supportUser(q: Query): Promise<UserRow> {
  const found = await q.get<{ id: number }>(
    "SELECT id FROM users WHERE role = 'admin' ORDER BY id LIMIT 1",
  );
  let id = found?.id;
  if (id === undefined) {
    const inserted = await q.run(
      "INSERT INTO users (username, display_name, password_hash, role) VALUES (?, ?, ?, ?)",
      ["#support", "Qantel Support", "!", "admin"],
    );
    id = inserted.lastId;
  }
  return (await userById(q, id)) as UserRow;
}

/**
 * Signs the support account in when `reply` answers `challenge` within 15
 * minutes. A refused attempt is written to the audit log on its own.
 */
export async function supportSignIn(
  db: Database,
  clock: Clock,
  challenge: SupportChallenge,
  reply: string,
  key: SupportKey = builtInSupportKey(),
): Promise<Actor> {
  const text = challengeText(challenge.bytes);
  try {
    return await db.tx(async (q) => {
      const age = clock().getTime() - Date.parse(challenge.createdAt);
      if (!(age <= SUPPORT_CODE_MINUTES * 60_000)) throw new AppError("support_expired");
      if (!verifySupportReply(challenge.bytes, String(reply), key)) {
        throw new AppError("support_invalid");
      }
      const user = await supportUser(q);
      await writeAudit(q, user.id, "support_login", "user", user.id, { challenge: text });
      return publicUser(user);
    });
  } catch (error) {
    await db.tx((q) => writeAudit(q, null, "support_failed", "user", null, { challenge: text }));
    throw error;
  }
}
