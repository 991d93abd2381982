import { ed25519 } from "@noble/curves/ed25519.js";
import { describe, expect, it } from "vitest";
import { base32Decode, base32Encode } from "./base32";
import { builtInSupportKey, supportChallenge, supportSignIn } from "./support_sign_in";
import type { SupportChallenge, SupportKey } from "./support_sign_in";
import { openShop, userAuditActions as auditActions } from "../../testing/shop";

const { secretKey, publicKey } = ed25519.keygen();
const key: SupportKey = { publicKey, prefix: new TextEncoder().encode("TEST-SUPPORT-V1-01") };

/** What the vendor's tool answers: the signature of prefix ‖ code, in Base32. */
function vendorReply(challenge: SupportChallenge, signingKey = secretKey): string {
  return base32Encode(ed25519.sign(new Uint8Array([...key.prefix, ...challenge.bytes]), signingKey));
}

async function fixture() {
  const { db } = await openShop({ users: [{ username: "sara", role: "manager", password: "sara-pass-1" }] });
  await db.run("INSERT INTO app_state (key, value) VALUES ('install_id', 'a1b2c3d4e5f60718293a4b5c6d7e8f90')");
  let now = Date.parse("2025-03-01T08:00:00.000Z");
  const clock = () => new Date(now);
  return {
    db,
    later: (ms: number) => (now += ms),
    challenge: () => supportChallenge(db, clock),
    signIn: (c: SupportChallenge, reply: string) => supportSignIn(db, clock, c, reply, key),
  };
}

describe("support request code", () => {
  it("holds the installation's id, fresh random bytes and the day count, in grouped Base32", async () => {
    const t = await fixture();
    const one = await t.challenge();
    const two = await t.challenge();
    expect(one.text).toMatch(/^([A-Z2-7]{4}-){6}[A-Z2-7]{2}$/);
    expect(base32Decode(one.text.replaceAll("-", ""))).toEqual(one.bytes);
    expect(Buffer.from(one.bytes.subarray(0, 6)).toString("hex")).toBe("a1b2c3d4e5f6");
    expect((one.bytes[14] << 8) | one.bytes[15]).toBe(59); // 2025-01-01 → 2025-03-01
    expect(one.bytes.subarray(6, 14)).not.toEqual(two.bytes.subarray(6, 14));
    expect(one.createdAt).toBe("2025-03-01T08:00:00.000Z");
  });
});

describe("supportSignIn", () => {
  it("accepts the vendor's reply typed in lower case with spaces and dashes, and reuses one support account", async () => {
    const t = await fixture();
    const challenge = await t.challenge();
    const typed = (vendorReply(challenge).toLowerCase().match(/.{1,5}/g) ?? []).join(" - ");
    const user = await t.signIn(challenge, typed);
    expect(user).toEqual({ id: 2, username: "#support", display_name: "Qantel Support", role: "admin", active: 1 });
    expect(await t.db.get("SELECT password_hash FROM users WHERE id = 2")).toEqual({ password_hash: "!" });
    const next = await t.challenge();
    expect(await t.signIn(next, vendorReply(next))).toEqual(user);
    expect(await t.db.get("SELECT COUNT(*) AS n FROM users WHERE role = 'admin'")).toEqual({ n: 1 });
    expect((await auditActions(t.db)).filter((e) => e.action === "support_login")).toEqual([
      { action: "support_login", user_id: 2, diff: JSON.stringify({ challenge: challenge.text }) },
      { action: "support_login", user_id: 2, diff: JSON.stringify({ challenge: next.text }) },
    ]);
  });

  it.each([
    ["a reply made for another code", async (c: SupportChallenge, t: Awaited<ReturnType<typeof fixture>>) => vendorReply(await t.challenge()), "support_invalid"],
    ["a reply signed with another key", async (c: SupportChallenge) => vendorReply(c, ed25519.utils.randomSecretKey()), "support_invalid"],
    ["a reply one character short", async (c: SupportChallenge) => vendorReply(c).slice(0, -1), "support_invalid"],
    ["a reply with stray bits in its last character", async (c: SupportChallenge) => vendorReply(c).slice(0, -1) + "7", "support_invalid"],
    ["an empty reply", async () => "", "support_invalid"],
    ["the right reply after 15 minutes", async (c: SupportChallenge, t: Awaited<ReturnType<typeof fixture>>) => {
      t.later(15 * 60_000 + 1);
      return vendorReply(c);
    }, "support_expired"],
  ])("refuses %s and logs the failed attempt", async (_, reply, code) => {
    const t = await fixture();
    const challenge = await t.challenge();
    const text = await reply(challenge, t);
    await expect(t.signIn(challenge, text)).rejects.toMatchObject({ code });
    expect(await auditActions(t.db)).toEqual([
      { action: "support_failed", user_id: null, diff: JSON.stringify({ challenge: challenge.text }) },
    ]);
    expect(await t.db.get("SELECT COUNT(*) AS n FROM users WHERE role = 'admin'")).toEqual({ n: 0 });
  });

  it("still accepts the right reply at exactly 15 minutes", async () => {
    const t = await fixture();
    const challenge = await t.challenge();
    t.later(15 * 60_000);
    await expect(t.signIn(challenge, vendorReply(challenge))).resolves.toMatchObject({ role: "admin" });
  });
});

describe("built-in support key", () => {
  it("comes from the build settings as a 32-byte point and an 18-byte prefix", () => {
    const built = builtInSupportKey();
    expect(built.publicKey).toHaveLength(32);
    expect(ed25519.utils.isValidPublicKey(built.publicKey, false)).toBe(true);
    expect(built.prefix).toHaveLength(18);
  });
});
