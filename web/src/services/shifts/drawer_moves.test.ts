import { beforeEach, describe, expect, it } from "vitest";
import { dispatch } from "../../core/ops";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop({ at: "2025-03-01T08:00:00.000Z" });
});

const at = (time: string) => `2025-03-01T${time}.000Z`;

/** "Open drawer" as the main station's own window calls it. */
const openDrawerAtStation = (actor = shop.manager) => dispatch(shop.db, { actor, clock: shop.clock, local: true }, "openDrawer");

async function cashCollected(amount: number) {
  const customer = await shop.call("saveParty", { kind: "customer", input: { name: "Ali" } });
  await shop.exec("INSERT INTO customer_payments (customer_id, amount, method, user_id, created_at) VALUES (?, ?, 'cash', ?, ?)", [
    customer,
    amount,
    shop.cashier.id,
    at("08:30:00"),
  ]);
}

describe("the expected cash of a drawer that pays and takes cash", () => {
  // Opening cash 10.000 and one cash sale of 5.000 in every case.
  it.each([
    { name: "nothing else", moves: [], collected: 0, expected: 15000 },
    { name: "change brought in", moves: [{ direction: "in", amount: 2000 }], collected: 0, expected: 17000 },
    { name: "a delivery paid", moves: [{ direction: "out", amount: 1500 }], collected: 0, expected: 13500 },
    { name: "a pay-out that is an expense", moves: [{ direction: "out", amount: 700, expenseCategory: "transport" }], collected: 0, expected: 14300 },
    {
      name: "all of them with cash collected",
      moves: [{ direction: "in", amount: 2000 }, { direction: "out", amount: 1500 }, { direction: "out", amount: 700, expenseCategory: "supplies" }],
      collected: 400,
      expected: 10000 + 5000 + 2000 - 1500 - 700 + 400,
    },
  ])("$name", async ({ moves, collected, expected }) => {
    const c = shop.cashier;
    const shift = await shop.call("openShift", 10000, c);
    await shop.addInvoice({ user: c, at: at("08:10:00"), total: 5000 });
    if (collected) await cashCollected(collected);
    shop.now = new Date(at("09:00:00"));
    for (const move of moves) await shop.call("drawerMove", { ...move, reason: "Counter" }, c);
    // An expense recorded the usual way is not paid from the drawer.
    await shop.call("addExpense", { category: "rent", amount: 9000 });

    const figures = await shop.call("shiftSummary", shift.id, c);
    expect(figures.expectedCash).toBe(expected);
    expect(figures.drawerIn - figures.drawerOut).toBe(moves.reduce((s, m) => s + (m.direction === "in" ? m.amount : -m.amount), 0));
    shop.now = new Date(at("17:00:00"));
    const closed = await shop.call("closeShift", expected, c);
    expect([closed.expected_cash, closed.counted_cash]).toEqual([expected, expected]);
  });
});

describe("drawerMove", () => {
  it("records a pay-out with its reason, as an expense paid from the drawer, and audits it", async () => {
    const c = shop.cashier;
    const shift = await shop.call("openShift", 5000, c);
    shop.now = new Date(at("10:00:00"));
    const move = await shop.call("drawerMove", { direction: "out", amount: 1200, reason: "  Water delivery ", expenseCategory: " supplies " }, c);
    expect(move).toMatchObject({ shift_id: shift.id, direction: "out", amount: 1200, reason: "Water delivery", created_at: at("10:00:00") });
    expect(await shop.call("listExpenses", {})).toEqual([
      expect.objectContaining({ id: move.expense_id, category: "supplies", amount: 1200, notes: "Water delivery", username: "karim", from_drawer: 1 }),
    ]);
    const audit = await shop.one("SELECT user_id, action, entity, entity_id, diff FROM audit_log ORDER BY id DESC LIMIT 1");
    expect(audit).toEqual({
      user_id: c.id,
      action: "drawer_out",
      entity: "shift",
      entity_id: shift.id,
      diff: JSON.stringify({ move: move.id, amount: 1200, reason: "Water delivery", expense: move.expense_id, category: "supplies" }),
    });
    expect((await shop.call("shiftSummary", shift.id, c)).moves).toEqual([
      { direction: "out", amount: 1200, reason: "Water delivery", created_at: at("10:00:00"), expenseCategory: "supplies" },
    ]);
  });

  it("goes into the caller's own open shift only", async () => {
    await expect(shop.call("drawerMove", { direction: "in", amount: 100, reason: "Change" }, shop.cashier)).rejects.toMatchObject({ code: "shift_none" });
    const managers = await shop.call("openShift", 0, shop.manager);
    // The manager's open shift takes nothing from the cashier.
    await expect(shop.call("drawerMove", { direction: "in", amount: 100, reason: "Change" }, shop.cashier)).rejects.toMatchObject({ code: "shift_none" });
    expect(await shop.count("drawer_moves")).toBe(0);
    await shop.call("drawerMove", { direction: "in", amount: 100, reason: "Change" }, shop.manager);
    expect(await shop.one("SELECT shift_id, user_id FROM drawer_moves")).toEqual({ shift_id: managers.id, user_id: shop.manager.id });
  });

  it("never pays out more than the drawer should hold", async () => {
    const c = shop.cashier;
    await shop.call("openShift", 1000, c);
    await expect(shop.call("drawerMove", { direction: "out", amount: 1001, reason: "Too much" }, c)).rejects.toMatchObject({
      code: "drawer_short",
      params: { available: 1000 },
    });
    await expect(shop.call("drawerMove", { direction: "out", amount: 1000, reason: "All of it" }, c)).resolves.toMatchObject({ amount: 1000 });
  });

  it.each([
    [{ direction: "sideways", amount: 100, reason: "x" }, "invalid"],
    [{ direction: "in", amount: 0, reason: "x" }, "amount_invalid"],
    [{ direction: "in", amount: 1.5, reason: "x" }, "amount_invalid"],
    [{ direction: "in", amount: "100", reason: "x" }, "amount_invalid"],
    [{ direction: "in", amount: 100, reason: "   " }, "reason_required"],
    [{ direction: "in", amount: 100, reason: "x".repeat(201) }, "invalid"],
    [{ direction: "in", amount: 100, reason: "x", expenseCategory: "rent" }, "invalid"],
    [{ direction: "out", amount: 100, reason: "x", expenseCategory: " " }, "category_required"],
    [null, "invalid"],
  ])("refuses %j with %s and writes nothing", async (arg, code) => {
    await shop.call("openShift", 5000, shop.cashier);
    await expect(shop.call("drawerMove", arg, shop.cashier)).rejects.toMatchObject({ code });
    expect(await shop.count("drawer_moves")).toBe(0);
    expect(await shop.count("expenses")).toBe(0);
  });
});

describe("the closed shift's stored summary", () => {
  it("holds the moves, VAT, discounts, voids and the drawer's openings without a sale", async () => {
    const m = shop.manager;
    const shift = await shop.call("openShift", 3000, m);
    await shop.addInvoice({ user: m, at: at("08:10:00"), total: 1050, vat: 50, discount: 100 });
    await shop.addInvoice({ user: m, at: at("08:20:00"), total: 2100, vat: 100, status: "void" });
    shop.now = new Date(at("09:00:00"));
    await shop.call("drawerMove", { direction: "in", amount: 500, reason: "Coins" }, m);
    await openDrawerAtStation(m);
    await openDrawerAtStation(m);
    await openDrawerAtStation(await shop.addUser("manager", "Salim")); // another drawer's opening
    shop.now = new Date(at("17:00:00"));
    const closed = await shop.call("closeShift", 4550, m);
    expect(JSON.parse(closed.summary!)).toMatchObject({
      vat: 50,
      discounts: 100,
      voids: 1,
      voidsTotal: 2100,
      drawerIn: 500,
      drawerOut: 0,
      drawerOpens: 2,
      moves: [{ direction: "in", amount: 500, reason: "Coins", expenseCategory: null }],
      expectedCash: 3000 + 1050 + 500,
    });
  });
});

describe("openDrawer", () => {
  it("needs its permission, runs at the main station only, and is audited with the opener", async () => {
    await expect(openDrawerAtStation(shop.cashier)).rejects.toMatchObject({ code: "forbidden" });
    // A LAN device's call is not the station's own window.
    await expect(shop.call("openDrawer", undefined, shop.manager)).rejects.toMatchObject({ code: "forbidden" });
    expect(await shop.count("audit_log", "action = 'drawer_open'")).toBe(0);
    await openDrawerAtStation(shop.manager);
    expect(await shop.one("SELECT user_id, entity, entity_id FROM audit_log WHERE action = 'drawer_open'")).toEqual({
      user_id: shop.manager.id,
      entity: "shift",
      entity_id: null,
    });
  });

  it("lets a LAN device's cashier pay in and out of their own shift", async () => {
    const shift = await shop.call("openShift", 0, shop.cashier);
    await dispatch(shop.db, { actor: shop.cashier, clock: shop.clock }, "drawerMove", { direction: "in", amount: 300, reason: "Float" });
    expect((await shop.call("shiftSummary", shift.id, shop.cashier)).drawerIn).toBe(300);
  });
});
