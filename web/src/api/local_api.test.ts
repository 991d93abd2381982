import { describe, expect, it } from "vitest";
import { findOperation, operationNames } from "../core/ops";
import { openShop } from "../testing/shop";
import { CONTRACT } from "./contract";
import { makeApi, makeStationApi } from "./local_api";

describe("the operation contract", () => {
  it("registers every entry with the contract's access and nothing else", () => {
    expect(operationNames().sort()).toEqual(Object.keys(CONTRACT).sort());
    for (const [name, spec] of Object.entries(CONTRACT)) expect([name, findOperation(name)?.access]).toEqual([name, spec.access]);
  });

  it("offers a signed-in user the users' operations only, and the station its own", async () => {
    const shop = await openShop();
    const api = makeApi(shop.db, shop.cashier, shop.clock);
    const own = makeStationApi(shop.db, shop.clock);
    expect((await api.boot()).settings.default_vat_bp).toBe(500);
    await expect(api.listUsers()).rejects.toMatchObject({ code: "forbidden" });
    expect(await own.needsSetup()).toBe(false);
    for (const name of ["signIn", "needsSetup", "markDailySent", "then", "toString", "constructor"]) {
      expect([name, name in api, (api as unknown as Record<string, unknown>)[name]]).toEqual([name, false, undefined]);
    }
    for (const name of ["boot", "checkout", "then"]) expect([name, name in own]).toEqual([name, false]);
    // Not a thenable: awaiting the set gives the set.
    expect(await Promise.resolve(api)).toBe(api);
  });
});
