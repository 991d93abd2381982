import { describe, expect, it } from "vitest";
import { AppError, ensure } from "./errors";
import { PERMISSIONS, hasPermission, mayAssign, requirePermission } from "./permissions";
import type { Actor } from "./roles";

const cashier: Actor = { id: 2, username: "sara", display_name: "Sara", role: "cashier", active: 1 };

describe("permissions", () => {
  it("gives a cashier only selling and shifts", () => {
    const granted = PERMISSIONS.filter((p) => hasPermission("cashier", p));
    expect(granted).toEqual(["pos.sell", "shift"]);
  });

  it.each(["admin", "manager"])("gives %s every permission", (role) => {
    for (const p of PERMISSIONS) expect(hasPermission(role, p)).toBe(true);
  });

  it.each([
    ["cashier", "toString"],
    ["toString", "pos.sell"],
    ["__proto__", "shift"],
    ["manager", "constructor"],
  ])("refuses the inherited name %s / %s", (role, perm) => {
    expect(hasPermission(role, perm)).toBe(false);
  });

  it("requirePermission raises forbidden for a missing grant or no user", () => {
    expect(() => requirePermission(cashier, "pos.sell")).not.toThrow();
    for (const user of [cashier, null, undefined]) {
      try {
        requirePermission(user, "reports");
        expect.unreachable();
      } catch (e) {
        expect(e).toBeInstanceOf(AppError);
        expect((e as AppError).code).toBe("forbidden");
      }
    }
  });

  it.each([
    ["manager", "manager", true],
    ["manager", "cashier", true],
    ["admin", "manager", true],
    ["manager", "admin", false],
    ["admin", "admin", false],
    ["cashier", "cashier", false],
  ])("mayAssign(%s, %s) is %s", (actor, target, expected) => {
    expect(mayAssign(actor, target)).toBe(expected);
  });
});

describe("AppError and ensure", () => {
  it("carries name, code as message and params", () => {
    const e = new AppError("underpaid", { missing: 250 });
    expect([e.name, e.message, e.code, e.params]).toEqual(["AppError", "underpaid", "underpaid", { missing: 250 }]);
    expect(new AppError("invalid").params).toEqual({});
  });

  it("ensure passes a true condition and raises its code otherwise", () => {
    expect(() => ensure(1, "invalid")).not.toThrow();
    expect(() => ensure(0, "return_exceeds", { max: 3000 })).toThrow(
      expect.objectContaining({ code: "return_exceeds", params: { max: 3000 } }),
    );
  });
});
