// The password-protected backup file: "RAREDID1", 16-byte salt, 12-byte vector,
// then the image under AES-256-GCM (the 36-byte header as additional data) and
// its 16-byte tag. The key is Argon2id of the password with the file's salt.
import { argon2id } from "hash-wasm";
import { AppError } from "../base";
import { isDatabaseImage } from "./database_image";

export const MIN_BACKUP_PASSWORD = 8;
export const BACKUP_MAGIC = "RAREDID1";
export const BACKUP_KEY_PARAMS = {
  parallelism: 1,
  iterations: 3,
  memorySize: 65536,
  hashLength: 32,
} as const;

/** WebCrypto's typings want bytes over a plain ArrayBuffer. */
type BufferBytes = Uint8Array<ArrayBuffer>;

const MAGIC = new TextEncoder().encode(BACKUP_MAGIC);
const SALT_AT = 8;
const IV_AT = 24;
const HEADER_LENGTH = 36;
const TAG_LENGTH = 16;

async function backupKey(password: string, salt: Uint8Array, usage: KeyUsage): Promise<CryptoKey> {
  const raw = await argon2id({
    ...BACKUP_KEY_PARAMS,
    password: new TextEncoder().encode(password),
    salt,
    outputType: "binary",
  });
  return crypto.subtle.importKey("raw", raw as BufferBytes, "AES-GCM", false, [usage]);
}

/** Fails with "password_short" {min: 8} for a backup password under 8 characters. */
export function checkBackupPassword(password: unknown): asserts password is string {
  if (typeof password !== "string" || Array.from(password).length < MIN_BACKUP_PASSWORD) {
    throw new AppError("password_short", { min: MIN_BACKUP_PASSWORD });
  }
}

export async function encryptBackup(image: Uint8Array, password: string): Promise<Uint8Array> {
  checkBackupPassword(password);
  if (!isDatabaseImage(image)) throw new AppError("backup_invalid");
  const header = new Uint8Array(HEADER_LENGTH);
  header.set(MAGIC);
  header.set(crypto.getRandomValues(new Uint8Array(16)), SALT_AT);
  header.set(crypto.getRandomValues(new Uint8Array(12)), IV_AT);
  const key = await backupKey(password, header.subarray(SALT_AT, IV_AT), "encrypt");
  const sealed = await crypto.subtle.encrypt(
    { name: "AES-GCM", iv: header.subarray(IV_AT), additionalData: header, tagLength: 128 },
    key,
    image as BufferBytes,
  );
  const file = new Uint8Array(HEADER_LENGTH + sealed.byteLength);
  file.set(header);
  file.set(new Uint8Array(sealed), HEADER_LENGTH);
  return file;
}

export async function decryptBackup(file: Uint8Array, password: string): Promise<Uint8Array> {
  if (file.length <= HEADER_LENGTH + TAG_LENGTH || !MAGIC.every((b, i) => file[i] === b)) {
    throw new AppError("backup_invalid");
  }
  const header = file.slice(0, HEADER_LENGTH);
  let image: Uint8Array;
  try {
    const key = await backupKey(String(password), header.subarray(SALT_AT, IV_AT), "decrypt");
    const plain = await crypto.subtle.decrypt(
      { name: "AES-GCM", iv: header.subarray(IV_AT), additionalData: header, tagLength: 128 },
      key,
      file.subarray(HEADER_LENGTH) as BufferBytes,
    );
    image = new Uint8Array(plain);
  } catch {
    throw new AppError("backup_wrong_password");
  }
  if (!isDatabaseImage(image)) throw new AppError("backup_invalid");
  return image;
}
