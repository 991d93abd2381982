import { beforeEach, describe, expect, it } from "vitest";
import { openShop } from "../../testing/shop";
import { buildRunningTotals } from "./running_totals";
import type { Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop({ at: "2025-03-10T06:00:00.000Z" });
});

const range = (fromDay: string, toDay: string) => ({ fromDay, toDay });

describe("reports and dashboard operations", () => {
  it("refuse a cashier and write nothing", async () => {
    const before = await shop.one("SELECT COUNT(*) AS n FROM audit_log");
    await expect(shop.call("reports", range("2025-03-01", "2025-03-10"), shop.cashier)).rejects.toMatchObject({
      code: "forbidden",
    });
    await expect(
      shop.call("dashboard", { today: range("2025-03-10", "2025-03-10"), week: range("2025-03-04", "2025-03-10"), month: range("2025-03-01", "2025-03-10") }, shop.cashier),
    ).rejects.toMatchObject({ code: "forbidden" });
    expect(await shop.one("SELECT COUNT(*) AS n FROM audit_log")).toEqual(before);
  });

  it.each([
    [{ fromDay: "2025-02-30", toDay: "2025-03-01" }],
    [{ fromDay: "2025-03-01" }],
    [null],
  ])("refuse a range of days that are not dates: %j", async (r) => {
    await expect(shop.call("reports", r, shop.manager)).rejects.toMatchObject({ code: "date_invalid" });
  });

  it("follow a void and a correction of the newest documents stored before this start, once the totals are built", async () => {
    const tea = await shop.product({ name: "Tea", price_sell: 1000, opening_qty: 10_000 });
    const sell = (qty: number) => shop.call("checkout", { lines: [{ productId: tea.id, qty }], payments: [{ method: "cash", amount: 100_000 }] });
    await sell(1000);
    const newest = await sell(2000);
    await shop.call("addExpense", { category: "rent", amount: 300 });
    const rent = await shop.call("addExpense", { category: "rent", amount: 500 });
    // The next start of this shop: the stored documents are folded into the totals.
    const next = await openShop({ database: { data: await shop.db.snapshot() }, users: [], at: "2025-03-10T06:00:00.000Z" });
    await buildRunningTotals(next.db);
    await next.call("voidInvoice", { id: newest.id, reason: "mistake" }, shop.manager);
    await next.call("updateExpense", { id: rent, category: "rent", amount: 700 }, shop.manager);
    const { summary } = await next.call("reports", range("2025-03-10", "2025-03-10"), shop.manager);
    expect(summary).toMatchObject({ invoices: 1, grossSales: 1000, expenses: 1000 });
  });

  it("gathers every figure of a range for the reports screen", async () => {
    const tea = await shop.addProduct({ name: "Tea", stock_qty: 4000, price_cost: 250 });
    await shop.addInvoice({
      user: shop.cashier,
      at: "2025-03-09T10:00:00.000Z",
      total: 1050,
      vat: 50,
      lines: [{ productId: tea, qty: 1000, unitPrice: 1000, unitCost: 250, vatRate: 500, vatAmount: 50 }],
    });
    const result = await shop.call("reports", range("2025-03-09", "2025-03-09"), shop.manager);
    expect(Object.keys(result)).toEqual(["summary", "daily", "prof", "top", "stock", "vat"]);
    expect(result.summary).toMatchObject({ invoices: 1, netSales: 1050, cashNet: 1050 });
    expect(result.daily).toEqual([{ day: "2025-03-09", invoices: 1, netSales: 1050, vat: 50 }]);
    expect(result.prof).toMatchObject({ revenue: 1000, cogs: 250, grossProfit: 750, marginBp: 7500 });
    expect(result.top).toEqual([{ product_id: tea, name: "Tea", name_en: "Tea", qty: 1000, revenue: 1000, profit: 750 }]);
    expect(result.stock).toMatchObject([{ id: tea, value: 1000 }]);
    expect(result.vat).toEqual([{ vat_rate: 500, taxable: 1000, vat: 50 }]);
  });

  it("gives the dashboard today's summary, the week's days, the month's profit and the stock alerts", async () => {
    const milk = await shop.addProduct({ name: "Milk", low_stock_threshold: 5000 });
    await shop.addProduct({ name: "Plenty", stock_qty: 9000, low_stock_threshold: 1000 });
    await shop.call("createPurchase", {
      lines: [{ productId: milk, qty: 2000, unitCost: 400, expiry: "2025-03-20" }],
      paid: 800,
    }, shop.manager);
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-09T20:30:00.000Z", total: 600 });
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-05T10:00:00.000Z", total: 200 });
    const d = await shop.call("dashboard", {
      today: range("2025-03-10", "2025-03-10"),
      week: range("2025-03-04", "2025-03-10"),
      month: range("2025-03-01", "2025-03-10"),
    }, shop.manager);
    expect(d.today).toMatchObject({ invoices: 1, grossSales: 600 });
    expect(d.week.map((r: { day: string }) => r.day)).toEqual(["2025-03-05", "2025-03-10"]);
    expect(d.month).toMatchObject({ revenue: 0, expenses: 0 });
    expect(d.low.map((p: { name: string }) => p.name)).toEqual(["Milk"]);
    expect(d.expiring).toMatchObject([{ product_id: milk, expiry: "2025-03-20", qty: 2000, days_left: 10 }]);
  });

  it("gives the dashboard the cash the open drawers should hold, opening cash included", async () => {
    const days = { today: range("2025-03-10", "2025-03-10"), week: range("2025-03-04", "2025-03-10"), month: range("2025-03-01", "2025-03-10") };
    expect((await shop.call("dashboard", days, shop.manager)).drawers).toEqual({ shifts: 0, expectedCash: 0 });
    await shop.call("openShift", 20000, shop.cashier);
    await shop.call("openShift", 5000, shop.manager);
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-10T06:00:00.000Z", total: 3000 });
    await shop.call("drawerMove", { direction: "out", amount: 1000, reason: "Lunch", expenseCategory: "other" }, shop.cashier);
    await shop.call("addExpense", { category: "rent", amount: 7000 }, shop.manager);
    const d = await shop.call("dashboard", days, shop.manager);
    expect(d.drawers).toEqual({ shifts: 2, expectedCash: 20000 + 3000 - 1000 + 5000 });
    expect(d.today).toMatchObject({ cashNet: 3000 - 1000, expenses: 8000 });
  });
});
