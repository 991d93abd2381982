import { execFileSync } from "node:child_process";
import { afterEach, describe, expect, it, vi } from "vitest";
import { hashPassword, verifyPassword } from "./password_hash";

/** Debian's reference argon2 tool (it takes the salt as text and the password on stdin). */
function toolHash(password: string, salt: string, args: string[]): string {
  return execFileSync("argon2", [salt, "-id", ...args, "-e"], { input: password }).toString().trim();
}

afterEach(() => vi.restoreAllMocks());

describe("password hashes", () => {
  it("are what the argon2 tool makes for the same salt", async () => {
    // A printable salt, so the tool can be given the same one.
    vi.spyOn(crypto, "getRandomValues").mockImplementation((array: ArrayBufferView) => {
      new Uint8Array(array.buffer, array.byteOffset, array.byteLength).set(new TextEncoder().encode("saltsaltsaltsalt"));
      return array;
    });
    const ours = await hashPassword("كلمة-المرور-1");
    expect(ours).toMatch(/^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$/);
    expect(ours).toBe(toolHash("كلمة-المرور-1", "saltsaltsaltsalt", ["-t", "2", "-k", "19456", "-p", "1", "-l", "32"]));
  });

  it("verify hashes made by the argon2 tool, with the parameters read from the string", async () => {
    const standard = toolHash("pass-word-1", "0123456789abcdef", ["-t", "2", "-k", "19456", "-p", "1", "-l", "32"]);
    const other = toolHash("pass-word-1", "another-salt", ["-t", "1", "-k", "8192", "-p", "2", "-l", "24"]);
    for (const hash of [standard, other]) {
      expect(await verifyPassword("pass-word-1", hash)).toBe(true);
      expect(await verifyPassword("pass-word-2", hash)).toBe(false);
    }
  });

  it("never verify against something that is not a hash, such as the support account's", async () => {
    for (const stored of ["!", "", "$argon2id$garbage"]) expect(await verifyPassword("!", stored)).toBe(false);
  });

  it("use a fresh salt each time", async () => {
    expect(await hashPassword("same-password")).not.toBe(await hashPassword("same-password"));
  });
});
