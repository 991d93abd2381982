import { beforeEach, describe, expect, it } from "vitest";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

const save = (input: Record<string, unknown>, kind = "customer") =>
  shop.call("saveParty", { kind, input });
const audits = (entity: string) =>
  shop.all("SELECT action, entity_id, diff FROM audit_log WHERE entity = ? ORDER BY id", [entity]);

describe("party input", () => {
  it.each([
    ["+968 9123 4567", true],
    ["9123-4567", true],
    ["  99887766  ", true],
    ["12345", false],
    ["+12345", true],
    ["+1234", false],
    ["+96891234567890123456", false],
    ["968 9123 abc", false],
    ["-9123 4567", false],
  ])("phone %j accepted: %s", async (phone, ok) => {
    const result = save({ name: "Ali", phone });
    if (ok) await expect(result).resolves.toBeGreaterThan(0);
    else await expect(result).rejects.toMatchObject({ code: "phone_invalid" });
  });

  it.each([
    ["ali@shop.om", true],
    ["a.b@mail.example.com", true],
    ["ali@shop", false],
    ["ali shop@x.om", false],
    ["ali@@shop.om", false],
    ["@shop.om", false],
    ["ali@shop.", false],
  ])("e-mail %j accepted: %s", async (email, ok) => {
    const result = save({ name: "Ali", email });
    if (ok) await expect(result).resolves.toBeGreaterThan(0);
    else await expect(result).rejects.toMatchObject({ code: "email_invalid" });
  });

  it("stores values trimmed and empty ones as NULL, and needs a name", async () => {
    const id = await save({ name: "  Ali  ", phone: "  ", email: "", address: " Ruwi " });
    expect(await shop.one("SELECT name, phone, email, address, balance, active FROM customers WHERE id = ?", [id])).toEqual(
      { name: "Ali", phone: null, email: null, address: "Ruwi", balance: 0, active: 1 },
    );
    await expect(save({ name: "   " })).rejects.toMatchObject({ code: "name_required" });
    expect(await audits("customer")).toEqual([{ action: "create", entity_id: id, diff: '{"name":"Ali"}' }]);
  });
});

describe("saveParty updates", () => {
  it("audits each changed field as a pair, and an unchanged save with an empty diff", async () => {
    const id = await save({ name: "Ali", phone: "99887766" });
    await save({ id, name: "Ali Said", phone: "99887766", email: "ali@shop.om" });
    await save({ id, name: "Ali Said", phone: "99887766", email: "ali@shop.om" });
    const [, changed, unchanged] = await audits("customer");
    expect(JSON.parse(changed.diff)).toEqual({ name: ["Ali", "Ali Said"], email: [null, "ali@shop.om"] });
    expect(unchanged).toEqual({ action: "update", entity_id: id, diff: "{}" });
  });

  it("fails with not_found for an unknown id and writes nothing", async () => {
    await expect(save({ id: 999, name: "Nobody" })).rejects.toMatchObject({ code: "not_found" });
    expect(await shop.one("SELECT COUNT(*) AS n FROM customers")).toEqual({ n: 0 });
  });

  it("keeps suppliers in their own table", async () => {
    const id = await save({ name: "Al Maha Trading" }, "supplier");
    expect(await shop.one("SELECT name FROM suppliers WHERE id = ?", [id])).toEqual({ name: "Al Maha Trading" });
    expect(await shop.one("SELECT COUNT(*) AS n FROM customers")).toEqual({ n: 0 });
  });
});

describe("party permissions", () => {
  it("lets a cashier list customers but not change them or see suppliers", async () => {
    await save({ name: "Ali" });
    expect(await shop.call("listParties", { kind: "customer" }, shop.cashier)).toHaveLength(1);
    for (const [name, arg] of [
      ["saveParty", { kind: "customer", input: { name: "X" } }],
      ["setPartyActive", { kind: "customer", id: 1, active: false }],
      ["listParties", { kind: "supplier" }],
      ["saveParty", { kind: "supplier", input: { name: "X" } }],
      ["importCustomers", [{ row: 2, data: { name: "X" } }]],
    ] as const) {
      await expect(shop.call(name, arg, shop.cashier)).rejects.toMatchObject({ code: "forbidden" });
    }
  });

  it("refuses a kind other than customer or supplier before the permission check", async () => {
    for (const kind of ["staff", undefined, "customers", "__proto__"]) {
      await expect(shop.call("saveParty", { kind, input: {} }, shop.cashier)).rejects.toMatchObject({ code: "invalid" });
      await expect(shop.call("listParties", { kind }, shop.cashier)).rejects.toMatchObject({ code: "invalid" });
    }
  });
});

describe("listParties", () => {
  it("filters by activity, balance and an escaped search on name or phone", async () => {
    const ali = await save({ name: "Ali", phone: "9911 2233" });
    const huda = await save({ name: "Huda 50%" });
    const zain = await save({ name: "Zain 500" });
    const old = await save({ name: "Old Customer" });
    await shop.call("setPartyActive", { kind: "customer", id: old, active: false }, shop.manager);
    await shop.exec("UPDATE customers SET balance = 1500 WHERE id = ?", [zain]);
    const names = async (f: Record<string, unknown>) =>
      ((await shop.call("listParties", { kind: "customer", f }, shop.manager)) as { name: string }[]).map((r) => r.name);

    expect(await names({})).toEqual(["Ali", "Huda 50%", "Zain 500"]);
    expect(await names({ includeInactive: true })).toEqual(["Ali", "Huda 50%", "Old Customer", "Zain 500"]);
    expect(await names({ withBalance: true })).toEqual(["Zain 500"]);
    expect(await names({ search: " 50% " })).toEqual(["Huda 50%"]);
    expect(await names({ search: "2233" })).toEqual(["Ali"]);
    expect(await names({ search: "_" })).toEqual([]);
    expect(ali + huda).toBeGreaterThan(0);
  });

  it.each([
    ["a name across hamza and ta marbuta spellings", { name: "أحمد البلوشي" }, "احمد"],
    ["a name with diacritics", { name: "فاطمة" }, "فاطِمه"],
    ["a phone by Arabic-Indic digits", { name: "Salim", phone: "9911 2233" }, "٢٢٣٣"],
    ["a phone by Eastern Arabic-Indic digits", { name: "Salim", phone: "+968 9911 2233" }, "۹۹۱۱"],
  ])("finds %s", async (_, party, search) => {
    for (const kind of ["customer", "supplier"]) {
      await save({ name: "Other", phone: "2444 5555" }, kind);
      await save(party, kind);
      const found = (await shop.call("listParties", { kind, f: { search } }, shop.manager)) as { name: string }[];
      expect([kind, found.map((r) => r.name)]).toEqual([kind, [party.name]]);
    }
  });

  it("audits deactivation as delete and activation as update", async () => {
    const id = await save({ name: "Ali" });
    await shop.call("setPartyActive", { kind: "customer", id, active: false }, shop.manager);
    await shop.call("setPartyActive", { kind: "customer", id, active: true }, shop.manager);
    expect((await audits("customer")).slice(1)).toEqual([
      { action: "delete", entity_id: id, diff: '{"active":false}' },
      { action: "update", entity_id: id, diff: '{"active":true}' },
    ]);
  });
});

describe("importCustomers", () => {
  it("creates every good row, reports the bad ones and never updates", async () => {
    const existing = await save({ name: "Ali" });
    const result = await shop.call("importCustomers", [
      { row: 2, data: { name: "Ali", phone: "99112233" } },
      { row: 3, data: { name: "Huda", phone: "12" } },
      { row: 4, data: { name: "" } },
      { row: 5, data: { id: existing, name: "Ali" } },
    ], shop.manager);
    expect(result).toEqual({
      created: 2,
      errors: [
        { row: 3, message: "phone_invalid", field: "phone" },
        { row: 4, message: "name_required", field: "name" },
      ],
    });
    expect(await shop.all("SELECT id, name, phone FROM customers ORDER BY id")).toEqual([
      { id: existing, name: "Ali", phone: null },
      { id: existing + 1, name: "Ali", phone: "99112233" },
      { id: existing + 2, name: "Ali", phone: null },
    ]);
  });
});
