// Walks the whole contract: every operation refuses an actor without its
// access, before it writes anything.
import { beforeAll, describe, expect, it, vi } from "vitest";
import type { Actor } from "../core/base";
import { dispatch, dispatchStation } from "../core/ops";
import { codeOf, openShop, type Shop } from "../testing/shop";
import { CONTRACT, type OpName } from "./contract";

// A role granted nothing: the cashier, while `grants.none` is set. With it
// even the permissions every real role holds ("pos.sell", "shift") are walked.
const grants = vi.hoisted(() => ({ none: false }));
vi.mock("../core/base/permissions", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/base/permissions")>();
  const { AppError } = await import("../core/base/errors");
  const hasPermission = (role: string, permission: string) =>
    !(grants.none && role === "cashier") && real.hasPermission(role, permission);
  return {
    ...real,
    hasPermission,
    requirePermission: (user: { role: string } | null | undefined, permission: string) => {
      if (!user || !hasPermission(user.role, permission)) throw new AppError("forbidden");
    },
  };
});

/** Arguments for operations whose permission follows from the argument: each asks for one a cashier lacks, or any. */
const ARGUMENTS: Partial<Record<OpName, unknown>> = {
  listParties: { kind: "supplier" },
  saveParty: { kind: "customer", input: { name: "Ali" } },
  setPartyActive: { kind: "customer", id: 1, active: false },
  checkout: { lines: [{ productId: 1, qty: 1000, discount: 100 }], payments: [{ method: "cash", amount: 900 }] },
};

let shop: Shop;
let disabled: Actor;
let managersShift: number;

beforeAll(async () => {
  shop = await openShop();
  await shop.addProduct({ stock_qty: 10_000 });
  disabled = await shop.addUser("manager", "gone", { active: 0 });
  managersShift = (await shop.call("openShift", 0)).id;
});

type Outcome = string;

async function refusal(name: OpName, actor: Actor, local = true): Promise<Outcome> {
  const changes = shop.db.changeCount;
  const code = await codeOf(dispatch(shop.db, { actor, clock: shop.clock, local }, name, ARGUMENTS[name]));
  // A refused call writes nothing.
  return shop.db.changeCount === changes ? code : `${code} after writing`;
}

const names = Object.keys(CONTRACT) as OpName[];
const userNames = names.filter((n) => CONTRACT[n].kind !== "station");

describe("the contract walk", () => {
  it.each(userNames)("%s refuses a user whose session has ended", async (name) => {
    expect(await refusal(name, disabled)).toBe("session_expired");
  });

  it.each(userNames.filter((n) => CONTRACT[n].access !== "signed_in" && CONTRACT[n].access !== "service"))(
    "%s refuses a role granted nothing",
    async (name) => {
      grants.none = true;
      try {
        expect(await refusal(name, shop.cashier)).toBe("forbidden");
      } finally {
        grants.none = false;
      }
    },
  );

  it("leaves only the checks on the data to the services: another user's shift", async () => {
    const service = userNames.filter((n) => CONTRACT[n].access === "service");
    expect(service).toEqual(["shiftSummary"]);
    const changes = shop.db.changeCount;
    expect(await codeOf(shop.call("shiftSummary", managersShift, shop.cashier))).toBe("forbidden");
    expect(shop.db.changeCount).toBe(changes);
  });

  it.each(userNames.filter((n) => typeof CONTRACT[n].access === "string" && CONTRACT[n].access !== "signed_in" && CONTRACT[n].access !== "service"))(
    "%s is refused to a real role that lacks its permission",
    async (name) => {
      const access = CONTRACT[name].access as string;
      // The cashier holds these two; every other permission is the manager's.
      if (access === "pos.sell" || access === "shift") expect(await refusal(name, shop.cashier)).not.toBe("forbidden");
      else expect(await refusal(name, shop.cashier)).toBe("forbidden");
    },
  );

  it.each(userNames.filter((n) => CONTRACT[n].kind === "tool"))("%s is a tool of the main station, never offered over the LAN", async (name) => {
    expect(await refusal(name, shop.manager, false)).toBe("forbidden");
  });

  it.each(names.filter((n) => CONTRACT[n].kind === "station"))("%s belongs to the station itself, never to a user", async (name) => {
    expect(await refusal(name, shop.manager)).toBe("forbidden");
  });

  it.each(names.filter((n) => CONTRACT[n].access === "not_set_up"))("%s runs only before the shop is set up", async (name) => {
    const changes = shop.db.changeCount;
    expect(await codeOf(dispatchStation(shop.db, shop.clock, name, { username: "x", display_name: "X", password: "password-1" }))).toBe("already_setup");
    expect(shop.db.changeCount).toBe(changes);
  });

  it("refuses the station's own entry points to nothing else: a user's operation, a tool", async () => {
    for (const name of ["boot", "checkout", "makeBackup", "toString"]) {
      expect([name, await codeOf(dispatchStation(shop.db, shop.clock, name))]).toEqual([name, "forbidden"]);
    }
  });
});
