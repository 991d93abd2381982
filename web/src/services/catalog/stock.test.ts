import { beforeEach, describe, expect, it } from "vitest";
import { codeOf, openShop, type Shop } from "../../testing/shop";
import { addDays, businessDay } from "../../core/units";
import { expiringBatches } from "./expiry";
import { recordStockMovement } from "./stock_movements";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

const stockOf = async (id: number) => (await shop.db.get<{ s: number }>("SELECT stock_qty AS s FROM products WHERE id = ?", [id]))!.s;

describe("recordStockMovement", () => {
  it("moves stock without touching the product's update time", async () => {
    const p = await shop.product({ opening_qty: 1000 });
    await shop.db.tx((q) =>
      recordStockMovement(q, { productId: p.id, delta: -3000, reason: "sale", refType: "invoice", refId: 9, userId: shop.manager.id, at: "2025-03-05T10:00:00.000Z" }),
    );
    expect(await shop.db.get("SELECT stock_qty, updated_at FROM products WHERE id = ?", [p.id])).toEqual({
      stock_qty: -2000,
      updated_at: p.updated_at,
    });
    expect(await shop.db.get("SELECT delta, ref_type, ref_id, created_at FROM stock_movements ORDER BY id DESC")).toEqual({
      delta: -3000,
      ref_type: "invoice",
      ref_id: 9,
      created_at: "2025-03-05T10:00:00.000Z",
    });
  });

  it.each([
    { delta: 0, productId: 1, code: "qty_invalid" },
    { delta: 1.5, productId: 1, code: "qty_invalid" },
    { delta: 1000, productId: 99, code: "not_found" },
  ])("refuses delta $delta on product $productId with $code", async ({ delta, productId, code }) => {
    await shop.product();
    const move = shop.db.tx((q) => recordStockMovement(q, { productId, delta, reason: "adjustment", userId: shop.manager.id, at: "x" }));
    expect(await codeOf(move)).toBe(code);
  });

  it("never stocks a service: no opening, purchase or adjustment movement", async () => {
    const s = await shop.product({ unit: "service", opening_qty: 3000 });
    await shop.db.tx((q) => recordStockMovement(q, { productId: s.id, delta: 5000, reason: "purchase", refType: "purchase", refId: 1, userId: shop.manager.id, at: "x" }));
    await shop.call("adjustStock", { productId: s.id, delta: 2000, reason: "adjustment" });
    expect(await stockOf(s.id)).toBe(0);
    expect(await shop.count("stock_movements")).toBe(0);
    // The manual correction is still audited.
    expect(await shop.count("audit_log", "action = 'adjust'")).toBe(1);
  });
});

describe("adjustStock and setCountedStock", () => {
  it.each([
    { delta: 1000, reason: "waste", code: "qty_invalid", stock: 10000 },
    { delta: -1000, reason: "waste", code: "ok", stock: 9000 },
    { delta: 2500, reason: "adjustment", code: "ok", stock: 12500 },
    { delta: 0, reason: "adjustment", code: "qty_invalid", stock: 10000 },
    { delta: 1000, reason: "gift", code: "invalid", stock: 10000 },
  ])("$reason of $delta: $code", async ({ delta, reason, code, stock }) => {
    const p = await shop.product({ opening_qty: 10000 });
    expect(await codeOf(shop.call("adjustStock", { productId: p.id, delta, reason, note: "shelf" }))).toBe(code);
    expect(await stockOf(p.id)).toBe(stock);
    expect(await shop.count("audit_log", "action = 'adjust'")).toBe(code === "ok" ? 1 : 0);
  });

  it("audits a correction with its delta, reason and note", async () => {
    const p = await shop.product();
    await shop.call("adjustStock", { productId: p.id, delta: -500, reason: "waste" });
    const entry = await shop.db.get<{ entity_id: number; diff: string }>("SELECT entity_id, diff FROM audit_log WHERE action = 'adjust'");
    expect(entry!.entity_id).toBe(p.id);
    expect(JSON.parse(entry!.diff)).toEqual({ delta: -500, reason: "waste", note: null });
  });

  it("records a count as one adjustment by the difference, and nothing when it matches", async () => {
    const p = await shop.product({ opening_qty: 10000 });
    await shop.call("setCountedStock", { id: p.id, counted: 7000 });
    await shop.call("setCountedStock", { id: p.id, counted: 7000 });
    expect(await stockOf(p.id)).toBe(7000);
    const history = await shop.call("stockHistory", p.id);
    expect(history.map((m) => [m.delta, m.reason, m.username, m.display_name])).toEqual([
      [-3000, "adjustment", "mona", "Mona"],
      [10000, "opening", "mona", "Mona"],
    ]);
    const entries = await shop.db.all<{ diff: string }>("SELECT diff FROM audit_log WHERE action = 'adjust'");
    expect(entries.map((e) => JSON.parse(e.diff))).toEqual([{ delta: -3000, reason: "adjustment", note: "stocktake" }]);
  });

  it.each([
    { arg: { id: 99, counted: 5 }, code: "not_found" },
    { arg: { id: 1, counted: 2.5 }, code: "qty_invalid" },
    { arg: { id: 1, counted: "7" }, code: "qty_invalid" },
  ])("refuses a count $arg with $code", async ({ arg, code }) => {
    await shop.product();
    expect(await codeOf(shop.call("setCountedStock", arg))).toBe(code);
  });

  it("is refused to a cashier before the argument is read", async () => {
    expect(await codeOf(shop.call("adjustStock", { productId: 99, delta: 0 }, shop.cashier))).toBe("forbidden");
    expect(await codeOf(shop.call("setCountedStock", { id: 99 }, shop.cashier))).toBe("forbidden");
    expect(await codeOf(shop.call("stockHistory", 1, shop.cashier))).toBe("forbidden");
  });
});

describe("expiringBatches", () => {
  let purchases = 0;
  async function receive(productId: number, qty: number, expiry: string | null, at: string) {
    const { lastId } = await shop.db.run(
      "INSERT INTO purchases (number, user_id, total, paid, created_at) VALUES (?, ?, 0, 0, ?)",
      [`PO-${++purchases}`, shop.manager.id, at],
    );
    await shop.db.run("INSERT INTO purchase_items (purchase_id, product_id, qty, unit_cost, line_total, expiry) VALUES (?, ?, ?, 0, 0, ?)", [
      lastId,
      productId,
      qty,
      expiry,
    ]);
  }

  it("walks the newest batches that make up the stock and lists those near their date", async () => {
    const yogurt = await shop.product({ name: "Yogurt", opening_qty: 5000 });
    await receive(yogurt.id, 4000, "2025-04-10", "2025-02-01T08:00:00.000Z");
    await receive(yogurt.id, 3000, "2025-03-11", "2025-02-20T08:00:00.000Z");
    expect(await shop.db.tx((q) => expiringBatches(q, "2025-03-01", 30))).toEqual([
      { product_id: yogurt.id, name: "Yogurt", name_en: "Yogurt", expiry: "2025-03-11", qty: 3000, days_left: 10 },
    ]);
    // A wider window shows what is left of the older batch.
    expect((await shop.db.tx((q) => expiringBatches(q, "2025-03-01", 40))).map((b) => b.qty)).toEqual([3000, 2000]);
  });

  it("uses up stock on batches without a date, lists past dates, skips empty and inactive products", async () => {
    const cheese = await shop.product({ name: "Cheese", name_ar: "جبن", opening_qty: 3000 });
    const milk = await shop.product({ name: "Milk", name_ar: "حليب", opening_qty: 1000 });
    const gone = await shop.product({ name: "Gone", opening_qty: 1000 });
    const empty = await shop.product({ name: "Empty" });
    await receive(cheese.id, 2000, "2025-02-20", "2025-01-01T08:00:00.000Z");
    await receive(cheese.id, 2000, null, "2025-02-01T08:00:00.000Z");
    await receive(milk.id, 1000, "2025-02-20", "2025-01-01T08:00:00.000Z");
    await receive(gone.id, 1000, "2025-02-20", "2025-01-01T08:00:00.000Z");
    await receive(empty.id, 1000, "2025-02-20", "2025-01-01T08:00:00.000Z");
    await shop.call("setProductActive", { id: gone.id, active: false });
    const batches = await shop.db.tx((q) => expiringBatches(q, "2025-03-01", 30));
    // Same date: Arabic collation puts جبن before حليب.
    expect(batches).toEqual([
      { product_id: cheese.id, name: "جبن", name_en: "Cheese", expiry: "2025-02-20", qty: 1000, days_left: -9 },
      { product_id: milk.id, name: "حليب", name_en: "Milk", expiry: "2025-02-20", qty: 1000, days_left: -9 },
    ]);
  });

  it("gives the dashboard, its count and the products list one rule at the window's edge", async () => {
    await shop.db.run("INSERT INTO settings (key, value) VALUES ('expiry_alert_days', '10')");
    const today = businessDay(shop.clock());
    // Days from today of each product's only batch, and whether it is expiring soon.
    const cases: [name: string, days: number, expiring: boolean][] = [
      ["Expired yesterday", -1, true],
      ["Today", 0, true],
      ["Last day of the window", 10, true],
      ["Day after the window", 11, false],
      ["Next month", 40, false],
    ];
    const ids = new Map<number, string>();
    for (const [name, days] of cases) {
      const p = await shop.product({ name, opening_qty: 1000 });
      await receive(p.id, 1000, addDays(today, days), "2025-02-01T08:00:00.000Z");
      ids.set(p.id, name);
    }
    // A second, later batch of a product in the window: the list shows its soonest.
    const twice = [...ids].find(([, n]) => n === "Today")![0];
    await shop.db.run("UPDATE products SET stock_qty = 2000 WHERE id = ?", [twice]);
    await receive(twice, 1000, addDays(today, 5), "2025-02-10T08:00:00.000Z");

    const expected = cases.filter(([, , e]) => e).map(([n]) => n).sort();
    const day = { fromDay: today, toDay: today };
    const dashboard = await shop.call("dashboard", { today: day, week: day, month: day });
    expect([...new Set(dashboard.expiring.map((b) => ids.get(b.product_id)))].sort()).toEqual(expected);
    expect(await shop.call("expiringCount")).toBe(dashboard.expiring.length);
    const listed = await shop.call("listProducts", { expiringOnly: true }, shop.cashier);
    expect(listed.map((p) => [p.name, p.expiry]).sort()).toEqual(
      cases.filter(([, , e]) => e).map(([n, d]) => [n, addDays(today, d)]).sort(),
    );
    // The other filters still narrow it; a product without dated stock never shows.
    expect((await shop.call("listProducts", { expiringOnly: true, search: "window" })).map((p) => p.name)).toEqual(["Last day of the window"]);
    expect((await shop.call("listProducts", { search: "window" })).every((p) => p.expiry === undefined)).toBe(true);
  });

  it("counts batches in the window of the shop's setting", async () => {
    const p = await shop.product({ opening_qty: 2000 });
    await receive(p.id, 2000, "2025-03-21", "2025-02-01T08:00:00.000Z");
    expect(await shop.call("expiringCount", undefined, shop.cashier)).toBe(1);
    await shop.db.run("INSERT INTO settings (key, value) VALUES ('expiry_alert_days', '10')");
    expect(await shop.call("expiringCount")).toBe(0);
  });
});
