import { beforeEach, describe, expect, it } from "vitest";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop({ at: "2025-03-01T08:00:00.000Z" });
});

const add = (arg: Record<string, unknown>) => shop.call("addExpense", arg);

describe("expenses", () => {
  it.each([
    [{ category: "rent", amount: 0 }, "amount_invalid"],
    [{ category: "rent", amount: -5 }, "amount_invalid"],
    [{ category: "rent", amount: 2.5 }, "amount_invalid"],
    [{ category: "rent", amount: "100" }, "amount_invalid"],
    [{ category: "  ", amount: 100 }, "category_required"],
    [{ amount: 100 }, "category_required"],
  ])("refuses %j with %s", async (arg, code) => {
    await expect(add(arg)).rejects.toMatchObject({ code });
    await expect(shop.call("updateExpense", { id: 1, ...arg }, shop.manager)).rejects.toMatchObject({ code });
  });

  it("records, changes and deletes an expense with its audit entries", async () => {
    const id = await add({ category: " Generator fuel ", amount: 4500, notes: "  " });
    expect(await shop.one("SELECT category, amount, notes, user_id, created_at FROM expenses WHERE id = ?", [id])).toEqual({
      category: "Generator fuel",
      amount: 4500,
      notes: null,
      user_id: shop.manager.id,
      created_at: "2025-03-01T08:00:00.000Z",
    });

    shop.now = new Date("2025-03-05T08:00:00.000Z");
    const other = await shop.addUser("manager", "Khalid");
    await shop.call("updateExpense", { id, category: "utilities", amount: 5000, notes: " March " }, other);
    expect(await shop.one("SELECT category, amount, notes, user_id, created_at FROM expenses WHERE id = ?", [id])).toEqual({
      category: "utilities",
      amount: 5000,
      notes: "March",
      user_id: shop.manager.id,
      created_at: "2025-03-01T08:00:00.000Z",
    });

    await shop.call("deleteExpense", id, shop.manager);
    expect(await shop.one("SELECT COUNT(*) AS n FROM expenses")).toEqual({ n: 0 });
    const entries = await shop.all("SELECT action, diff FROM audit_log WHERE entity = 'expense' ORDER BY id");
    expect(entries.map((e) => [e.action, JSON.parse(e.diff)])).toEqual([
      ["create", { category: "Generator fuel", amount: 4500 }],
      ["update", { category: ["Generator fuel", "utilities"], amount: [4500, 5000] }],
      ["delete", { category: "utilities", amount: 5000, notes: "March" }],
    ]);
  });

  it("fails with not_found for a missing expense", async () => {
    await expect(shop.call("deleteExpense", 7, shop.manager)).rejects.toMatchObject({ code: "not_found" });
    await expect(
      shop.call("updateExpense", { id: 7, category: "rent", amount: 1 }, shop.manager),
    ).rejects.toMatchObject({ code: "not_found" });
  });

  it("lists a half-open range newest first with the recording user", async () => {
    for (const [at, amount] of [
      ["2025-02-28T19:59:59.999Z", 1],
      ["2025-02-28T20:00:00.000Z", 2],
      ["2025-03-01T19:59:59.999Z", 3],
      ["2025-03-01T20:00:00.000Z", 4],
    ] as const) {
      shop.now = new Date(at);
      await add({ category: "other", amount });
    }
    const rows = await shop.call("listExpenses", {
      from: "2025-02-28T20:00:00.000Z",
      to: "2025-03-01T20:00:00.000Z",
    }, shop.manager);
    expect(rows.map((r: { amount: number; username: string }) => [r.amount, r.username])).toEqual([
      [3, "mona"],
      [2, "mona"],
    ]);
    expect(await shop.call("listExpenses", undefined, shop.manager)).toHaveLength(4);
  });

  it("is closed to a cashier", async () => {
    await expect(shop.call("listExpenses", {}, shop.cashier)).rejects.toMatchObject({ code: "forbidden" });
    await expect(shop.call("addExpense", { category: "x", amount: 0 }, shop.cashier)).rejects.toMatchObject({
      code: "forbidden",
    });
  });
});
