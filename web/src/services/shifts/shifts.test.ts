import { beforeEach, describe, expect, it } from "vitest";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop({ at: "2025-03-01T08:00:00.000Z" });
});

const at = (time: string) => `2025-03-01T${time}.000Z`;

describe("shift figures", () => {
  it("computes the expected cash from the opener's own completed documents", async () => {
    const shift = await shop.call("openShift", 20000, shop.cashier);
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
        await shop.call("saveParty", { kind: "customer", input: { name: "Ali" } }, shop.manager),
        shop.cashier.id,
        at("11:30:00"),
        1,
        shop.cashier.id,
        at("11:30:00"),
      ],
    );

    shop.now = new Date(at("12:00:00"));
    await shop.addInvoice({ user: shop.cashier, at: at("12:00:00"), total: 500 });
    const figures = await shop.call("shiftSummary", shift.id, shop.cashier);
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
      drawerIn: 0,
      drawerOut: 0,
      moves: [],
      vat: 0,
      discounts: 0,
      voids: 1,
      voidsTotal: 4000,
      drawerOpens: 0,
      openingFloat: 20000,
      expectedCash: 20000 + 25500 - 2000 + 300,
    });
  });

  it("follows the classic example to 43000", async () => {
    const shift = await shop.call("openShift", 20000, shop.cashier);
    const sale = await shop.addInvoice({ user: shop.cashier, at: at("08:30:00"), total: 25000 });
    await shop.addInvoice({ kind: "return", originalId: sale, user: shop.cashier, at: at("09:00:00"), total: 2000 });
    shop.now = new Date(at("10:00:00"));
    expect((await shop.call("shiftSummary", shift.id, shop.cashier)).expectedCash).toBe(43000);
  });
});

describe("closing a shift", () => {
  it("stores the figures, and later voids change only the figures computed again", async () => {
    const shift = await shop.call("openShift", 20000, shop.cashier);
    const sale = await shop.addInvoice({ user: shop.cashier, at: at("09:00:00"), total: 25000 });
    shop.now = new Date(at("17:00:00"));
    const closed = await shop.call("closeShift", 44000, shop.cashier);
    expect(closed).toMatchObject({
      id: shift.id,
      closed_by: shop.cashier.id,
      closed_at: at("17:00:00"),
      expected_cash: 45000,
      counted_cash: 44000,
      notes: null,
      opened_by_name: "Karim",
      closed_by_name: "Karim",
    });
    expect(JSON.parse(closed.summary!)).toMatchObject({ to: at("17:00:00"), cashSales: 25000, expectedCash: 45000 });
    const audit = await shop.one("SELECT action, diff FROM audit_log WHERE entity = 'shift' ORDER BY id DESC LIMIT 1");
    expect(audit).toEqual({ action: "shift_close", diff: '{"expected":45000,"counted":44000,"diff":-1000}' });

    shop.now = new Date(at("18:00:00"));
    await shop.addInvoice({ user: shop.cashier, at: at("17:30:00"), total: 999 });
    await shop.exec("UPDATE invoices SET status = 'void' WHERE id = ?", [sale]);
    const again = await shop.call("shiftSummary", shift.id, shop.manager);
    expect([again.to, again.cashSales, again.expectedCash]).toEqual([at("17:00:00"), 0, 20000]);
    const stored = await shop.one("SELECT expected_cash, summary FROM shifts WHERE id = ?", [shift.id]);
    expect([stored.expected_cash, JSON.parse(stored.summary).cashSales]).toEqual([45000, 25000]);
    expect(await shop.call("currentShift", undefined, shop.cashier)).toBeNull();
  });

  it.each([-1, 2.5, "100", null])("refuses counted cash %j", async (counted) => {
    await shop.call("openShift", 0, shop.cashier);
    await expect(shop.call("closeShift", counted, shop.cashier)).rejects.toMatchObject({ code: "amount_invalid" });
  });

  it("needs an open shift of one's own", async () => {
    await shop.call("openShift", 5000, shop.manager);
    await expect(shop.call("closeShift", 0, shop.cashier)).rejects.toMatchObject({ code: "shift_none" });
  });
});

describe("opening shifts", () => {
  it("allows one open shift per user, several users at once", async () => {
    const mine = await shop.call("openShift", 20000, shop.cashier);
    expect(mine).toMatchObject({ opened_by: shop.cashier.id, opened_at: at("08:00:00"), opening_float: 20000, closed_at: null, opened_by_name: "Karim", closed_by_name: null });
    await expect(shop.call("openShift", 100, shop.cashier)).rejects.toMatchObject({ code: "shift_open" });
    await expect(shop.call("openShift", 0, shop.manager)).resolves.toMatchObject({ opened_by: shop.manager.id });
    expect(await shop.call("currentShift", undefined, shop.cashier)).toMatchObject({ id: mine.id });
    const audit = await shop.one("SELECT action, entity_id, diff FROM audit_log WHERE entity = 'shift' ORDER BY id LIMIT 1");
    expect(audit).toEqual({ action: "shift_open", entity_id: mine.id, diff: '{"float":20000}' });
  });

  it.each([-1, 0.5, "20000", undefined])("refuses an opening float of %j", async (float) => {
    await expect(shop.call("openShift", float, shop.cashier)).rejects.toMatchObject({ code: "amount_invalid" });
  });
});

describe("who sees which shift", () => {
  it("shows a cashier only their own shift and keeps the list for reports", async () => {
    const managerShift = await shop.call("openShift", 0, shop.manager);
    const cashierShift = await shop.call("openShift", 0, shop.cashier);
    await expect(shop.call("shiftSummary", managerShift.id, shop.cashier)).rejects.toMatchObject({ code: "forbidden" });
    await expect(shop.call("shiftSummary", cashierShift.id, shop.manager)).resolves.toMatchObject({ openingFloat: 0 });
    await expect(shop.call("shiftSummary", 999, shop.manager)).rejects.toMatchObject({ code: "not_found" });
    await expect(shop.call("listShifts", undefined, shop.cashier)).rejects.toMatchObject({ code: "forbidden" });
    const list = await shop.call("listShifts", undefined, shop.manager);
    expect(list.map((s: { id: number; opened_by_name: string }) => [s.id, s.opened_by_name])).toEqual([
      [cashierShift.id, "Karim"],
      [managerShift.id, "Mona"],
    ]);
  });
});

describe("a shift at the real till", () => {
  it("counts what checkout, returns and voids record", async () => {
    const phone = await shop.addProduct({ name: "Phone", price_sell: 23000, stock_qty: 5000 });
    const cable = await shop.addProduct({ name: "Cable", price_sell: 2000, stock_qty: 5000 });
    const m = shop.manager;

    const shift = await shop.call("openShift", 20000, m);
    shop.now = new Date(at("09:00:00"));
    const sale = await shop.call("checkout", {
      lines: [{ productId: phone, qty: 1000 }, { productId: cable, qty: 1000 }],
      payments: [{ method: "cash", amount: 30000 }],
    }, m);
    expect([sale.total, sale.change_given]).toEqual([25000, 5000]);
    await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: cable, qty: 1000 }], refundMethod: "cash" }, m);
    const cardSale = await shop.call("checkout", {
      lines: [{ productId: cable, qty: 1000 }],
      payments: [{ method: "card", amount: 2000 }],
    }, m);

    shop.now = new Date(at("17:00:00"));
    const closed = await shop.call("closeShift", 43000, m);
    expect(JSON.parse(closed.summary!)).toMatchObject({ cashSales: 25000, cashRefunds: 2000, cardSales: 2000, expectedCash: 43000 });
    expect(closed.counted_cash! - closed.expected_cash!).toBe(0);

    shop.now = new Date(at("18:00:00"));
    await shop.call("voidInvoice", { id: cardSale.id, reason: "wrong card" }, m);
    const again = await shop.call("shiftSummary", shift.id, m);
    expect([again.invoices, again.salesTotal, again.cardSales, again.expectedCash]).toEqual([1, 25000, 0, 43000]);
    expect(JSON.parse((await shop.one("SELECT summary FROM shifts WHERE id = ?", [shift.id])).summary)).toMatchObject({
      invoices: 2,
      cardSales: 2000,
    });
  });

  it("counts a document of the millisecond one shift closes and the next opens in the next shift alone", async () => {
    const c = shop.cashier;
    const first = await shop.call("openShift", 1000, c);
    const edge = at("12:00:00");
    await shop.addInvoice({ user: c, at: at("11:59:59"), total: 100 });
    await shop.addInvoice({ user: c, at: edge, total: 2625 });
    shop.now = new Date(edge);
    const closed = await shop.call("closeShift", 1100, c);
    const second = await shop.call("openShift", 0, c);
    const figures = async (id: number) => shop.call("shiftSummary", id, c);
    expect((await figures(first.id)).cashSales).toBe(100);
    expect(JSON.parse(closed.summary!).cashSales).toBe(100);
    expect((await figures(second.id)).cashSales).toBe(2625);
    // An open shift counts what is made in its current millisecond too.
    await shop.addInvoice({ user: c, at: edge, total: 5 });
    expect((await figures(second.id)).cashSales).toBe(2630);
  });

  it("counts every kind of document from its opening millisecond up to, not including, its closing one", async () => {
    const c = shop.cashier;
    const customer = (await shop.db.run("INSERT INTO customers (name) VALUES ('Salim')")).lastId;
    const supplier = (await shop.db.run("INSERT INTO suppliers (name) VALUES ('Nizwa Foods')")).lastId;
    // One of each kind at a moment, its amounts telling the moments apart.
    const documents = async (when: string, amount: number) => {
      const sale = await shop.addInvoice({ user: c, at: when, total: amount });
      await shop.addInvoice({ kind: "return", originalId: sale, user: c, at: when, total: amount / 10 });
      await shop.exec("INSERT INTO customer_payments (customer_id, amount, method, user_id, created_at) VALUES (?, ?, 'cash', ?, ?)", [customer, amount / 100, c.id, when]);
      await shop.exec("INSERT INTO supplier_payments (supplier_id, amount, method, user_id, created_at) VALUES (?, ?, 'cash', ?, ?)", [supplier, amount / 1000, c.id, when]);
    };
    shop.now = new Date(at("09:00:00"));
    const shift = await shop.call("openShift", 0, c);
    await documents("2025-03-01T08:59:59.999Z", 1_000_000);
    await documents(at("09:00:00"), 20_000);
    await documents(at("17:00:00"), 3_000_000);
    shop.now = new Date(at("17:00:00"));
    await shop.call("closeShift", 0, c);
    expect(await shop.call("shiftSummary", shift.id, c)).toMatchObject({
      invoices: 1,
      returns: 1,
      salesTotal: 20_000,
      returnsTotal: 2_000,
      cashSales: 20_000,
      cashRefunds: 2_000,
      cashCollections: 200,
      cashPaidOut: 20,
      expectedCash: 20_000 - 2_000 + 200 - 20,
    });
  });

  it("takes cash paid out to suppliers out of the drawer", async () => {
    const c = shop.cashier;
    const shift = await shop.call("openShift", 10000, c);
    const supplier = await shop.call("saveParty", { kind: "supplier", input: { name: "Grain Co" } });
    for (const [method, amount] of [["cash", 700], ["card", 300]] as const) {
      await shop.exec("INSERT INTO supplier_payments (supplier_id, amount, method, user_id, created_at) VALUES (?, ?, ?, ?, ?)", [
        supplier,
        amount,
        method,
        c.id,
        at("09:00:00"),
      ]);
    }
    await shop.addInvoice({ user: c, at: at("09:30:00"), total: 2000 });
    shop.now = new Date(at("10:00:00"));
    expect(await shop.call("shiftSummary", shift.id, c)).toMatchObject({ cashPaidOut: 700, cashSales: 2000, expectedCash: 11300 });
  });
});
