import { beforeEach, describe, expect, it } from "vitest";
import { registerOperations } from "../../core/ops";
import { catalogOperations } from "../catalog";
import { salesOperations } from "../sales";
import { openShop } from "../reports/shop_fixture";
import type { Shop } from "../reports/shop_fixture";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop("2025-03-01T08:00:00.000Z");
});

const at = (time: string) => `2025-03-01T${time}.000Z`;

describe("shift figures", () => {
  it("computes the expected cash from the opener's own completed documents", async () => {
    const shift = await shop.call(shop.cashier, "openShift", 20000);
    const other = await shop.addUser("cashier", "Aisha");
    // Paid 30000 in cash for 25000: the cash payment is recorded after change.
    const sale = await shop.addInvoice({ user: shop.cashier, at: at("08:00:00"), total: 25000 });
    await shop.addInvoice({ user: shop.cashier, at: at("09:00:00"), total: 7000, payments: [{ method: "card", amount: 7000 }] });
    await shop.addInvoice({ kind: "return", originalId: sale, user: shop.cashier, at: at("10:00:00"), total: 2000 });
    await shop.addInvoice({ user: other, at: at("10:30:00"), total: 9000 });
    await shop.addInvoice({ user: shop.cashier, at: at("11:00:00"), total: 4000, status: "void" });
    await shop.addInvoice({ user: shop.cashier, at: at("07:59:59"), total: 100 });
    await shop.exec(
      "INSERT INTO customer_payments (customer_id, amount, method, user_id, created_at) VALUES (?, 300, 'cash', ?, ?), (?, 50, 'card', ?, ?)",
      [
        await shop.call(shop.manager, "saveParty", { kind: "customer", input: { name: "Ali" } }),
        shop.cashier.id,
        at("11:30:00"),
        1,
        shop.cashier.id,
        at("11:30:00"),
      ],
    );

    shop.now.at = at("12:00:00");
    await shop.addInvoice({ user: shop.cashier, at: at("12:00:00"), total: 500 });
    const figures = await shop.call(shop.cashier, "shiftSummary", shift.id);
    expect(figures).toEqual({
      from: at("08:00:00"),
      to: at("12:00:00"),
      invoices: 3,
      returns: 1,
      salesTotal: 32500,
      returnsTotal: 2000,
      cashSales: 25500,
      cardSales: 7000,
      mobileSales: 0,
      creditSales: 0,
      cashRefunds: 2000,
      cashCollections: 300,
      cashPaidOut: 0,
      openingFloat: 20000,
      expectedCash: 20000 + 25500 - 2000 + 300,
    });
  });

  it("follows the classic example to 43000", async () => {
    const shift = await shop.call(shop.cashier, "openShift", 20000);
    const sale = await shop.addInvoice({ user: shop.cashier, at: at("08:30:00"), total: 25000 });
    await shop.addInvoice({ kind: "return", originalId: sale, user: shop.cashier, at: at("09:00:00"), total: 2000 });
    shop.now.at = at("10:00:00");
    expect((await shop.call(shop.cashier, "shiftSummary", shift.id)).expectedCash).toBe(43000);
  });
});

describe("closing a shift", () => {
  it("stores the figures, and later voids change only the figures computed again", async () => {
    const shift = await shop.call(shop.cashier, "openShift", 20000);
    const sale = await shop.addInvoice({ user: shop.cashier, at: at("09:00:00"), total: 25000 });
    shop.now.at = at("17:00:00");
    const closed = await shop.call(shop.cashier, "closeShift", 44000);
    expect(closed).toMatchObject({
      id: shift.id,
      closed_by: shop.cashier.id,
      closed_at: at("17:00:00"),
      expected_cash: 45000,
      counted_cash: 44000,
      notes: null,
      opened_by_name: "Salim",
      closed_by_name: "Salim",
    });
    expect(JSON.parse(closed.summary)).toMatchObject({ to: at("17:00:00"), cashSales: 25000, expectedCash: 45000 });
    const audit = await shop.one("SELECT action, diff FROM audit_log WHERE entity = 'shift' ORDER BY id DESC LIMIT 1");
    expect(audit).toEqual({ action: "shift_close", diff: '{"expected":45000,"counted":44000,"diff":-1000}' });

    shop.now.at = at("18:00:00");
    await shop.addInvoice({ user: shop.cashier, at: at("17:30:00"), total: 999 });
    await shop.exec("UPDATE invoices SET status = 'void' WHERE id = ?", [sale]);
    const again = await shop.call(shop.manager, "shiftSummary", shift.id);
    expect([again.to, again.cashSales, again.expectedCash]).toEqual([at("17:00:00"), 0, 20000]);
    const stored = await shop.one("SELECT expected_cash, summary FROM shifts WHERE id = ?", [shift.id]);
    expect([stored.expected_cash, JSON.parse(stored.summary).cashSales]).toEqual([45000, 25000]);
    expect(await shop.call(shop.cashier, "currentShift")).toBeNull();
  });

  it.each([-1, 2.5, "100", null])("refuses counted cash %j", async (counted) => {
    await shop.call(shop.cashier, "openShift", 0);
    await expect(shop.call(shop.cashier, "closeShift", counted)).rejects.toMatchObject({ code: "amount_invalid" });
  });

  it("needs an open shift of one's own", async () => {
    await shop.call(shop.manager, "openShift", 5000);
    await expect(shop.call(shop.cashier, "closeShift", 0)).rejects.toMatchObject({ code: "shift_none" });
  });
});

describe("opening shifts", () => {
  it("allows one open shift per user, several users at once", async () => {
    const mine = await shop.call(shop.cashier, "openShift", 20000);
    expect(mine).toMatchObject({ opened_by: shop.cashier.id, opened_at: at("08:00:00"), opening_float: 20000, closed_at: null, opened_by_name: "Salim", closed_by_name: null });
    await expect(shop.call(shop.cashier, "openShift", 100)).rejects.toMatchObject({ code: "shift_open" });
    await expect(shop.call(shop.manager, "openShift", 0)).resolves.toMatchObject({ opened_by: shop.manager.id });
    expect(await shop.call(shop.cashier, "currentShift")).toMatchObject({ id: mine.id });
    const audit = await shop.one("SELECT action, entity_id, diff FROM audit_log WHERE entity = 'shift' ORDER BY id LIMIT 1");
    expect(audit).toEqual({ action: "shift_open", entity_id: mine.id, diff: '{"float":20000}' });
  });

  it.each([-1, 0.5, "20000", undefined])("refuses an opening float of %j", async (float) => {
    await expect(shop.call(shop.cashier, "openShift", float)).rejects.toMatchObject({ code: "amount_invalid" });
  });
});

describe("who sees which shift", () => {
  it("shows a cashier only their own shift and keeps the list for reports", async () => {
    const managerShift = await shop.call(shop.manager, "openShift", 0);
    const cashierShift = await shop.call(shop.cashier, "openShift", 0);
    await expect(shop.call(shop.cashier, "shiftSummary", managerShift.id)).rejects.toMatchObject({ code: "forbidden" });
    await expect(shop.call(shop.manager, "shiftSummary", cashierShift.id)).resolves.toMatchObject({ openingFloat: 0 });
    await expect(shop.call(shop.manager, "shiftSummary", 999)).rejects.toMatchObject({ code: "not_found" });
    await expect(shop.call(shop.cashier, "listShifts")).rejects.toMatchObject({ code: "forbidden" });
    const list = await shop.call(shop.manager, "listShifts");
    expect(list.map((s: { id: number; opened_by_name: string }) => [s.id, s.opened_by_name])).toEqual([
      [cashierShift.id, "Salim"],
      [managerShift.id, "Maryam"],
    ]);
  });
});

describe("a shift at the real till", () => {
  it("counts what checkout, returns and voids record", async () => {
    registerOperations(catalogOperations);
    registerOperations(salesOperations);
    const phone = await shop.addProduct({ name: "Phone", price_sell: 23000, stock_qty: 5000 });
    const cable = await shop.addProduct({ name: "Cable", price_sell: 2000, stock_qty: 5000 });
    const m = shop.manager;

    const shift = await shop.call(m, "openShift", 20000);
    shop.now.at = at("09:00:00");
    const sale = await shop.call(m, "checkout", {
      lines: [{ productId: phone, qty: 1000 }, { productId: cable, qty: 1000 }],
      payments: [{ method: "cash", amount: 30000 }],
    });
    expect([sale.total, sale.change_given]).toEqual([25000, 5000]);
    await shop.call(m, "createReturn", { originalId: sale.id, lines: [{ productId: cable, qty: 1000 }], refundMethod: "cash" });
    const cardSale = await shop.call(m, "checkout", {
      lines: [{ productId: cable, qty: 1000 }],
      payments: [{ method: "card", amount: 2000 }],
    });

    shop.now.at = at("17:00:00");
    const closed = await shop.call(m, "closeShift", 43000);
    expect(JSON.parse(closed.summary)).toMatchObject({ cashSales: 25000, cashRefunds: 2000, cardSales: 2000, expectedCash: 43000 });
    expect(closed.counted_cash - closed.expected_cash).toBe(0);

    shop.now.at = at("18:00:00");
    await shop.call(m, "voidInvoice", { id: cardSale.id, reason: "wrong card" });
    const again = await shop.call(m, "shiftSummary", shift.id);
    expect([again.invoices, again.salesTotal, again.cardSales, again.expectedCash]).toEqual([1, 25000, 0, 43000]);
    expect(JSON.parse((await shop.one("SELECT summary FROM shifts WHERE id = ?", [shift.id])).summary)).toMatchObject({
      invoices: 2,
      cardSales: 2000,
    });
  });
});
