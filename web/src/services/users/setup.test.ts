import { describe, expect, it } from "vitest";
import { getSettings } from "../settings";
import { verifyPassword } from "./password_hash";
import { needsSetup } from "./setup";
import { openShop, userAuditActions as auditActions } from "../../testing/shop";

const input = { username: "sara", display_name: "Sara", password: "sara-pass-1", shopName: " Al Noor ", managerEmail: " sara@shop.om " };

describe("first-run setup", () => {
  it("creates the manager and the shop's settings together; only the support account does not count as set up", async () => {
    const shop = await openShop({ users: [{ username: "#support", role: "admin" }] });
    const { db } = shop;
    expect(await needsSetup(db)).toBe(true);
    const manager = await shop.station("setupFirstManager", input);
    expect(manager).toEqual({ id: 2, username: "sara", display_name: "Sara", role: "manager", active: 1 });
    const row = await db.get<{ password_hash: string }>("SELECT password_hash FROM users WHERE id = 2");
    expect(await verifyPassword("sara-pass-1", row!.password_hash)).toBe(true);
    const settings = await db.tx((q) => getSettings(q));
    expect(settings).toMatchObject({ shop_name: "Al Noor", shop_name_ar: "Al Noor", manager_email: "sara@shop.om" });
    // The new manager names itself in its own entry and is the author of the settings.
    const entries = await auditActions(db);
    expect(entries[0]).toEqual({ action: "create", user_id: 2, diff: JSON.stringify({ username: "sara", role: "manager" }) });
    expect(await db.all("SELECT user_id FROM audit_log WHERE entity = 'settings'")).toEqual([{ user_id: 2 }]);
    expect(await needsSetup(db)).toBe(false);
    await expect(shop.station("setupFirstManager", { ...input, username: "other" })).rejects.toMatchObject({ code: "already_setup" });
  });

  it("leaves nothing behind when a setting is refused", async () => {
    const shop = await openShop({ users: [] });
    const { db } = shop;
    await expect(shop.station("setupFirstManager", { ...input, managerEmail: "not an email" })).rejects.toMatchObject({ code: "email_invalid" });
    expect(await needsSetup(db)).toBe(true);
    expect(await db.get("SELECT COUNT(*) AS n FROM users")).toEqual({ n: 0 });
  });
});
