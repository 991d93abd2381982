import { execFileSync } from "node:child_process";
import { createCipheriv, createDecipheriv } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Actor } from "../base";
import { openDatabase, runMigrations } from "../db";
import { ApplicationStore } from "./application_store";
import { decryptBackup, encryptBackup } from "./backup_file";
import { isDatabaseImage } from "./database_image";
import { MemoryBackend } from "./memory_backend";

const manager: Actor = { id: 1, username: "sara", display_name: "Sara", role: "manager", active: 1 };

/** A small database image: the SQLite header and some bytes. */
function fakeImage(size = 200): Uint8Array {
  const bytes = new Uint8Array(size);
  bytes.set(new TextEncoder().encode("SQLite format 3\0"));
  for (let i = 16; i < size; i++) bytes[i] = (i * 7) % 251;
  return bytes;
}

/** The backup key derived by Debian's reference argon2 tool (it takes the salt as text). */
function toolKey(password: string, salt: string): Buffer {
  const hex = execFileSync("argon2", [salt, "-id", "-t", "3", "-k", "65536", "-p", "1", "-l", "32", "-r"], {
    input: password,
  });
  return Buffer.from(hex.toString().trim(), "hex");
}

/** Makes the random salt and vector printable, so the tool can be given the salt. */
function printableRandomness() {
  vi.spyOn(crypto, "getRandomValues").mockImplementation((array: ArrayBufferView) => {
    const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
    bytes.forEach((_, i) => (bytes[i] = 0x41 + ((i * 5) % 26)));
    return array;
  });
}

afterEach(() => vi.restoreAllMocks());

/** One good file shared by the damage cases (each key derivation costs 64 MiB of work). */
let sealed: Promise<Uint8Array> | undefined;

describe("backup file", () => {
  it("round-trips an image and lays the file out as magic, salt, vector, ciphertext, tag", async () => {
    const image = fakeImage();
    const file = await encryptBackup(image, "correct horse");
    expect(file.length).toBe(36 + image.length + 16);
    expect(new TextDecoder().decode(file.subarray(0, 8))).toBe("RAREDID1");
    expect(await decryptBackup(file, "correct horse")).toEqual(image);
    // Salt and vector are fresh for every file.
    const again = await encryptBackup(image, "correct horse");
    expect(Buffer.from(again.subarray(8, 36)).equals(Buffer.from(file.subarray(8, 36)))).toBe(false);
  });

  it("is opened by the argon2 tool and Node's own AES-GCM", async () => {
    printableRandomness();
    const image = fakeImage(5000);
    const file = await encryptBackup(image, "كلمة سر قوية");
    const header = file.subarray(0, 36);
    const key = toolKey("كلمة سر قوية", Buffer.from(file.subarray(8, 24)).toString("latin1"));
    const decipher = createDecipheriv("aes-256-gcm", key, file.subarray(24, 36));
    decipher.setAAD(header);
    decipher.setAuthTag(file.subarray(file.length - 16));
    const plain = Buffer.concat([decipher.update(file.subarray(36, file.length - 16)), decipher.final()]);
    expect(new Uint8Array(plain)).toEqual(image);
  });

  it("restores a file written by the argon2 tool and Node's own AES-GCM", async () => {
    const source = await openDatabase();
    await runMigrations(source);
    await source.run("INSERT INTO products (sku, name, price_sell) VALUES ('T1', 'شاي', 250)");
    const image = await source.snapshot();
    const salt = "0123456789abcdef";
    const iv = Buffer.from("a1b2c3d4e5f6a7b8c9d0e1f2", "hex");
    const header = Buffer.concat([Buffer.from("RAREDID1"), Buffer.from(salt), iv]);
    const cipher = createCipheriv("aes-256-gcm", toolKey("backup-pass", salt), iv);
    cipher.setAAD(header);
    const body = Buffer.concat([cipher.update(image), cipher.final(), cipher.getAuthTag()]);
    const file = new Uint8Array(Buffer.concat([header, body]));

    const backend = new MemoryBackend();
    await new ApplicationStore(backend).restore(await decryptBackup(file, "backup-pass"), manager);
    const restored = await new ApplicationStore(backend).open();
    expect(await restored.all("SELECT sku, name FROM products")).toEqual([{ sku: "T1", name: "شاي" }]);
  });

  it.each([
    ["a wrong password", (f: Uint8Array) => f, "other-password", "backup_wrong_password"],
    ["one changed salt byte", (f: Uint8Array) => flip(f, 10), "correct horse", "backup_wrong_password"],
    ["one changed vector byte", (f: Uint8Array) => flip(f, 30), "correct horse", "backup_wrong_password"],
    ["one changed ciphertext byte", (f: Uint8Array) => flip(f, 60), "correct horse", "backup_wrong_password"],
    ["another magic", (f: Uint8Array) => flip(f, 7), "correct horse", "backup_invalid"],
    ["only 52 bytes", (f: Uint8Array) => f.slice(0, 52), "correct horse", "backup_invalid"],
    ["no bytes", () => new Uint8Array(0), "correct horse", "backup_invalid"],
  ])("refuses %s", async (_, damage, password, code) => {
    sealed ??= encryptBackup(fakeImage(), "correct horse");
    const file = damage(await sealed);
    await expect(decryptBackup(file, password)).rejects.toMatchObject({ code });
  });

  it("refuses a file whose content is not a database image", async () => {
    const notImage = new Uint8Array(300).fill(7);
    const salt = "fedcba9876543210";
    const iv = Buffer.alloc(12, 1);
    const header = Buffer.concat([Buffer.from("RAREDID1"), Buffer.from(salt), iv]);
    const cipher = createCipheriv("aes-256-gcm", toolKey("backup-pass", salt), iv);
    cipher.setAAD(header);
    const file = Buffer.concat([header, cipher.update(notImage), cipher.final(), cipher.getAuthTag()]);
    await expect(decryptBackup(new Uint8Array(file), "backup-pass")).rejects.toMatchObject({
      code: "backup_invalid",
    });
  });

  it("refuses to back up a short password or something that is not a database image", async () => {
    await expect(encryptBackup(fakeImage(), "1234567")).rejects.toMatchObject({
      code: "password_short",
      params: { min: 8 },
    });
    await expect(encryptBackup(fakeImage(99), "long enough")).rejects.toMatchObject({
      code: "backup_invalid",
    });
  });
});

function flip(file: Uint8Array, at: number): Uint8Array {
  const copy = file.slice();
  copy[at] ^= 1;
  return copy;
}

describe("isDatabaseImage", () => {
  it.each([
    [fakeImage(100), true],
    [fakeImage(99), false],
    [(() => { const b = fakeImage(); b[15] = 0x20; return b; })(), false],
    [(() => { const b = fakeImage(); b[0] = 0x73; return b; })(), false],
  ])("%#", (bytes, expected) => {
    expect(isDatabaseImage(bytes)).toBe(expected);
  });
});
