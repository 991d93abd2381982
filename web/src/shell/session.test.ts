import { describe, expect, it } from "vitest";
import { sessionVerdict, type SessionVerdict } from "./session";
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
