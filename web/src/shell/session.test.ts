import { describe, expect, it } from "vitest";
import { makeApi } from "../api";
import { openShop } from "../testing/shop";
import { endingOnExpiry, sessionVerdict, type SessionVerdict } from "./session";
import type { Role } from "../core/base/roles";

const MIN = 60_000;

describe("the minute timer's verdict", () => {
  it.each<[string, Role, number, number, SessionVerdict]>([
    ["active cashier", "cashier", 5, 600, "refresh"],
    ["exactly 30 idle minutes is not yet idle", "cashier", 30, 30, "refresh"],
    ["more than 30 idle minutes", "manager", 30.5, 31, "idle"],
    ["support user still inside 120 minutes", "admin", 1, 120, "refresh"],
    ["support user past 120 minutes, even while active", "admin", 0, 121, "support_limit"],
    ["a manager has no 120-minute limit", "manager", 0, 500, "refresh"],
  ])("%s", (_, role, idleMinutes, signedInMinutes, verdict) => {
    const now = 1_000_000_000;
    expect(sessionVerdict({ now, lastInput: now - idleMinutes * MIN, signedInAt: now - signedInMinutes * MIN, role })).toBe(verdict);
  });
});

describe("an operation set that ends with the session", () => {
  it("signs out on session_expired from the main station, and only then", async () => {
    const shop = await openShop();
    let signedOut = 0;
    const api = endingOnExpiry(makeApi(shop.db, shop.cashier, shop.clock), () => signedOut++);
    await expect(api.listUsers()).rejects.toMatchObject({ code: "forbidden" });
    expect((await api.boot()).settings.require_shift).toBe(true);
    expect(signedOut).toBe(0);
    // Another manager disables the cashier: the next call is refused and signs out.
    await shop.call("setUserActive", { id: shop.cashier.id, active: false });
    await expect(api.boot()).rejects.toMatchObject({ code: "session_expired" });
    expect(signedOut).toBe(1);
  });
});
