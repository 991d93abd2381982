import { beforeEach, describe, expect, it } from "vitest";
import { codeOf, openShop, type Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

describe("held carts", () => {
  it("parks a cart for any user, newest first, and gives it back once", async () => {
    const cart = { lines: [{ productId: 3, qty: 1000, name: "شاي" }], customerId: null };
    const first = await shop.call("holdCart", { label: "  table 4 ", cart }, shop.cashier);
    shop.now = new Date("2025-03-01T09:00:00.000Z");
    const second = await shop.call("holdCart", { label: "", cart: {} });
    expect((await shop.call("listHeld", undefined, shop.cashier)).map((h: { id: number; label: string }) => [h.id, h.label])).toEqual([
      [second, "—"],
      [first, "table 4"],
    ]);
    expect(await shop.call("takeHeld", first)).toEqual(cart);
    expect(await codeOf(shop.call("takeHeld", first))).toBe("not_found");
    expect(await shop.count("held_carts")).toBe(1);
  });

  it.each([
    { name: "a label of 61 characters", arg: { label: "x".repeat(61), cart: {} }, code: "invalid" },
    { name: "a label of 60 characters", arg: { label: "x".repeat(60), cart: {} }, code: "ok" },
    { name: "a label that is not text", arg: { label: 5, cart: {} }, code: "invalid" },
    { name: "a cart over 200000 characters", arg: { label: "big", cart: { notes: "x".repeat(200000) } }, code: "invalid" },
    { name: "no cart", arg: { label: "none" }, code: "invalid" },
  ])("refuses $name with $code", async ({ arg, code }) => {
    expect(await codeOf(shop.call("holdCart", arg))).toBe(code);
  });
});

describe("warranties", () => {
  async function sellAt(at: string, productId: number, qty = 1000, customerId: number | null = null) {
    shop.now = new Date(at);
    return shop.call("checkout", { lines: [{ productId, qty }], customerId, payments: [{ method: "cash", amount: 10_000_000 }] });
  }

  it("takes a return off the line it came from, not off every line of the product", async () => {
    const phone = await shop.product({ name: "Phone", warranty_months: 12 });
    const sale = await shop.call("checkout", {
      lines: [{ productId: phone.id, qty: 1000, discount: 100 }, { productId: phone.id, qty: 1000 }],
      payments: [{ method: "cash", amount: 10_000_000 }],
    });
    await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: phone.id, qty: 1000 }], refundMethod: "cash" });
    const rows = await shop.call("warranties", {});
    expect(rows.map((r) => [r.id, r.qty])).toEqual([[sale.items[1].id, 1000]]);
  });

  it("runs until the same day months later, clamped to the month's end", async () => {
    const phone = await shop.product({ name: "Phone", warranty_months: 12 });
    const { lastId: customer } = await shop.db.run("INSERT INTO customers (name, phone) VALUES ('Salim', '+968 9123 4567')");
    // 2024-02-29 in Muscat, although still 2024-02-28 in UTC.
    const sale = await sellAt("2024-02-28T21:00:00.000Z", phone.id, 1000, customer);
    shop.now = new Date("2025-02-28T12:00:00.000Z");
    const [row] = await shop.call("warranties", {}, shop.cashier);
    expect(row).toEqual({
      id: sale.items[0].id,
      invoice_id: sale.id,
      number: sale.number,
      name: "Phone",
      name_en: "Phone",
      months: 12,
      customer: "Salim",
      phone: "+968 9123 4567",
      qty: 1000,
      sold: "2024-02-29",
      until: "2025-02-28",
      left: 0,
    });
    expect(await shop.call("warranties", { status: "active" })).toHaveLength(1);
    shop.now = new Date("2025-03-01T12:00:00.000Z");
    expect(await shop.call("warranties", { status: "active" })).toHaveLength(0);
    expect((await shop.call("warranties", { status: "expired" }))[0].left).toBe(-1);
  });

  it("lists lines with a warranty less what came back, newest first, by search", async () => {
    const phone = await shop.product({ name: "Phone", warranty_months: 6 });
    const radio = await shop.product({ name: "Radio", warranty_months: 24 });
    const cable = await shop.product({ name: "Cable" });
    const { lastId: customer } = await shop.db.run("INSERT INTO customers (name, phone) VALUES ('Aisha', '99887766')");
    const old = await sellAt("2025-01-10T08:00:00.000Z", phone.id, 2000);
    await sellAt("2025-02-10T08:00:00.000Z", radio.id, 1000, customer);
    await sellAt("2025-02-11T08:00:00.000Z", cable.id);
    shop.now = new Date("2025-03-01T08:00:00.000Z");
    await shop.call("createReturn", { originalId: old.id, lines: [{ productId: phone.id, qty: 1000 }], refundMethod: "cash" });

    const names = async (arg: object) =>
      ((await shop.call("warranties", arg)) as { name: string; qty: number }[]).map((w) => `${w.name}:${w.qty}`);
    expect(await names({})).toEqual(["Radio:1000", "Phone:1000"]);
    expect(await names({ search: " 9988 " })).toEqual(["Radio:1000"]);
    expect(await names({ search: "aish" })).toEqual(["Radio:1000"]);
    expect(await names({ search: old.number })).toEqual(["Phone:1000"]);
    // Wildcards match only themselves; Arabic-Indic digits find a Latin phone.
    expect(await names({ search: "%" })).toEqual([]);
    expect(await names({ search: "٩٩٨٨" })).toEqual(["Radio:1000"]);

    await shop.call("createReturn", { originalId: old.id, lines: [{ productId: phone.id, qty: 1000 }], refundMethod: "cash" });
    expect(await names({})).toEqual(["Radio:1000"]);
  });
});
