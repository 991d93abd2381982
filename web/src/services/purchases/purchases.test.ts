import { beforeEach, describe, expect, it } from "vitest";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";

let shop: Shop;
let supplier: number;
let rice: number;
let oil: number;

beforeEach(async () => {
  shop = await openShop({ at: "2025-03-01T08:00:00.000Z" });
  supplier = await shop.call("saveParty", { kind: "supplier", input: { name: "Al Maha Trading" } }, shop.manager);
  rice = await shop.addProduct({ name: "Rice", unit: "kg", price_cost: 2000, stock_qty: 1000 });
  oil = await shop.addProduct({ name: "Oil", price_cost: 900 });
});

const create = (input: Record<string, unknown>) => shop.call("createPurchase", input);
const stock = async (id: number) => (await shop.one("SELECT stock_qty FROM products WHERE id = ?", [id])).stock_qty;
const count = async (table: string) => (await shop.one(`SELECT COUNT(*) AS n FROM ${table}`)).n;

describe("createPurchase", () => {
  it("rounds each line half away from zero, numbers the purchase and raises stock", async () => {
    const id = await create({
      supplierId: supplier,
      lines: [{ productId: rice, qty: 1500, unitCost: 2345, expiry: "2025-09-30" }],
      paid: 3518,
      notes: "  first delivery ",
    });
    const p = await shop.call("getPurchase", id, shop.manager);
    expect(p).toMatchObject({
      number: "PO-20250301-000001",
      supplier_id: supplier,
      total: 3518,
      paid: 3518,
      notes: "first delivery",
      created_at: "2025-03-01T08:00:00.000Z",
      lines: [{ product_id: rice, qty: 1500, unit_cost: 2345, expiry: "2025-09-30" }],
    });
    expect(p.products.map((r) => [r.id, r.name])).toEqual([[rice, "Rice"]]);
    expect(await shop.one("SELECT line_total FROM purchase_items")).toEqual({ line_total: 3518 });
    expect(await stock(rice)).toBe(2500);
    expect(await shop.all("SELECT delta, reason, ref_type, ref_id FROM stock_movements")).toEqual([
      { delta: 1500, reason: "purchase", ref_type: "purchase", ref_id: id },
    ]);
  });

  it.each([
    ["paid below the total with a supplier", { supplierId: "S", paid: 1000 }, "credit_disabled"],
    ["paid below the total without a supplier", { supplierId: null, paid: 1000 }, "credit_needs_supplier"],
    ["paid above the total", { paid: 2001 }, "amount_invalid"],
    ["a negative paid", { paid: -1 }, "amount_invalid"],
    ["a fractional paid", { paid: 1999.5 }, "amount_invalid"],
    ["no lines", { lines: [] }, "cart_empty"],
    ["a zero quantity", { lines: [{ productId: 0, qty: 0, unitCost: 900 }] }, "qty_invalid"],
    ["a negative cost", { lines: [{ productId: 0, qty: 1000, unitCost: -1 }] }, "price_invalid"],
    ["an impossible expiry", { lines: [{ productId: 0, qty: 1000, unitCost: 2000, expiry: "2025-02-30" }] }, "date_invalid"],
    ["an expiry that is not a day", { lines: [{ productId: 0, qty: 1000, unitCost: 2000, expiry: "soon" }] }, "date_invalid"],
  ])("refuses %s and leaves no trace", async (_, change, code) => {
    const input: Record<string, unknown> = {
      supplierId: supplier,
      lines: [{ productId: oil, qty: 2000, unitCost: 1000 }],
      paid: 2000,
      ...change,
    };
    if (input.supplierId === "S") input.supplierId = supplier;
    const lines = input.lines as { productId: number }[];
    for (const l of lines) if (l.productId === 0) l.productId = oil;
    await expect(create(input)).rejects.toMatchObject({ code });
    expect([await count("purchases"), await count("purchase_items"), await count("stock_movements")]).toEqual([0, 0, 0]);
    expect(await count("audit_log WHERE entity = 'purchase'")).toBe(0);
    expect(await stock(oil)).toBe(0);
    expect(await count("sequences WHERE name = 'purchase'")).toBe(0);
  });

  it("sets cost prices only when asked, and audits only a cost that changes", async () => {
    await create({ lines: [{ productId: oil, qty: 1000, unitCost: 950 }], paid: 950, updateCost: false });
    expect((await shop.one("SELECT price_cost FROM products WHERE id = ?", [oil])).price_cost).toBe(900);

    shop.now = new Date("2025-03-02T08:00:00.000Z");
    await create({
      lines: [
        { productId: rice, qty: 1000, unitCost: 2000 },
        { productId: oil, qty: 1000, unitCost: 1000 },
        { productId: oil, qty: 1000, unitCost: 1100 },
      ],
      paid: 4100,
      updateCost: true,
    });
    expect(await shop.all("SELECT id, price_cost, updated_at FROM products ORDER BY id")).toEqual([
      { id: rice, price_cost: 2000, updated_at: expect.not.stringContaining("2025-03-02") },
      { id: oil, price_cost: 1100, updated_at: "2025-03-02T08:00:00.000Z" },
    ]);
    const entries = await shop.all("SELECT entity_id, diff FROM audit_log WHERE entity = 'product'");
    expect(entries).toEqual([{ entity_id: oil, diff: '{"price_cost":[900,1100],"via":"PO-20250302-000002"}' }]);
  });
});

describe("updatePurchase and deletePurchase", () => {
  it("undoes the old lines before writing the new ones", async () => {
    const id = await create({ lines: [{ productId: oil, qty: 10000, unitCost: 500 }], paid: 5000 });
    const before = await stock(oil);
    shop.now = new Date("2025-03-03T09:00:00.000Z");
    await shop.call("updatePurchase", {
      id,
      input: { supplierId: supplier, lines: [{ productId: oil, qty: 8000, unitCost: 500 }], paid: 4000 },
    }, shop.manager);
    expect(await stock(oil)).toBe(before - 2000);
    expect(await shop.all("SELECT delta, created_at FROM stock_movements WHERE ref_id = ? ORDER BY id", [id])).toEqual([
      { delta: 10000, created_at: "2025-03-01T08:00:00.000Z" },
      { delta: -10000, created_at: "2025-03-03T09:00:00.000Z" },
      { delta: 8000, created_at: "2025-03-03T09:00:00.000Z" },
    ]);
    expect(await shop.one("SELECT number, supplier_id, total, paid, user_id, created_at FROM purchases")).toEqual({
      number: "PO-20250301-000001",
      supplier_id: supplier,
      total: 4000,
      paid: 4000,
      user_id: shop.manager.id,
      created_at: "2025-03-01T08:00:00.000Z",
    });
    const audit = await shop.one("SELECT diff FROM audit_log WHERE entity = 'purchase' AND action = 'update'");
    expect(JSON.parse(audit.diff)).toEqual({
      number: "PO-20250301-000001",
      total: [5000, 4000],
      paid: [5000, 4000],
      supplier_id: [null, supplier],
      lines_before: [{ product_id: oil, qty: 10000, unit_cost: 500 }],
    });
  });

  it("rolls an edit back whole when the new input is not fully paid", async () => {
    const id = await create({ lines: [{ productId: oil, qty: 10000, unitCost: 500 }], paid: 5000 });
    await expect(
      shop.call("updatePurchase", {
        id,
        input: { supplierId: supplier, lines: [{ productId: oil, qty: 8000, unitCost: 500 }], paid: 3000 },
      }, shop.manager),
    ).rejects.toMatchObject({ code: "credit_disabled" });
    expect(await stock(oil)).toBe(10000);
    expect(await shop.one("SELECT total, qty FROM purchases JOIN purchase_items ON purchase_id = purchases.id")).toEqual({
      total: 5000,
      qty: 10000,
    });
  });

  it("deletes a purchase whose goods were sold, leaving stock negative", async () => {
    const id = await create({ lines: [{ productId: oil, qty: 3000, unitCost: 500, expiry: null }], paid: 1500 });
    await shop.exec("UPDATE products SET stock_qty = stock_qty - 5000 WHERE id = ?", [oil]);
    await shop.call("deletePurchase", id, shop.manager);
    expect(await stock(oil)).toBe(-5000);
    expect([await count("purchases"), await count("purchase_items")]).toEqual([0, 0]);
    const audit = await shop.one("SELECT diff FROM audit_log WHERE entity = 'purchase' AND action = 'delete'");
    expect(JSON.parse(audit.diff)).toEqual({
      id,
      number: "PO-20250301-000001",
      supplier_id: null,
      total: 1500,
      paid: 1500,
      notes: null,
      created_at: "2025-03-01T08:00:00.000Z",
      lines: [{ product_id: oil, qty: 3000, unit_cost: 500 }],
    });
    await expect(shop.call("getPurchase", id, shop.manager)).rejects.toMatchObject({ code: "not_found" });
    await expect(shop.call("deletePurchase", id, shop.manager)).rejects.toMatchObject({ code: "not_found" });
    await expect(
      shop.call("updatePurchase", { id, input: { lines: [] } }, shop.manager),
    ).rejects.toMatchObject({ code: "not_found" });
  });
});

describe("listPurchases", () => {
  it("lists a range newest first with the supplier's name, and is closed to a cashier", async () => {
    await create({ supplierId: supplier, lines: [{ productId: oil, qty: 1000, unitCost: 100 }], paid: 100 });
    shop.now = new Date("2025-03-01T21:00:00.000Z");
    await create({ lines: [{ productId: oil, qty: 1000, unitCost: 200 }], paid: 200 });
    const rows = await shop.call("listPurchases", {}, shop.manager);
    expect(rows.map((r: { supplier_name: string | null; total: number }) => [r.supplier_name, r.total])).toEqual([
      [null, 200],
      ["Al Maha Trading", 100],
    ]);
    const day = await shop.call("listPurchases", {
      from: "2025-02-28T20:00:00.000Z",
      to: "2025-03-01T20:00:00.000Z",
    }, shop.manager);
    expect(day.map((r: { total: number }) => r.total)).toEqual([100]);
    for (const name of ["listPurchases", "getPurchase", "createPurchase", "updatePurchase", "deletePurchase"] as const) {
      await expect(shop.call(name, {}, shop.cashier)).rejects.toMatchObject({ code: "forbidden" });
    }
  });
});

describe("purchases of products whose unit changes to and from service", () => {
  type Step = "buy 10" | "edit to 4" | "delete" | "to service" | "to pcs";
  it.each<[string, Step[], number]>([
    ["bought, made a service, deleted, made pieces again", ["buy 10", "to service", "delete", "to pcs"], 0],
    ["bought, made a service, edited, made pieces again", ["buy 10", "to service", "edit to 4", "to pcs"], 0],
    ["bought as a service, made pieces, deleted", ["to service", "buy 10", "to pcs", "delete"], 0],
    ["bought as a service, made pieces, edited", ["to service", "buy 10", "to pcs", "edit to 4"], 4000],
    ["bought, edited, made a service, deleted, made pieces", ["buy 10", "edit to 4", "to service", "delete", "to pcs"], 0],
  ])("keeps the stock what its documents moved: %s", async (_, steps, expected) => {
    const soap = await shop.product({ name: "Soap", price_sell: 500 });
    let purchase = 0;
    const lines = (qty: number) => ({ supplierId: supplier, lines: [{ productId: soap.id, qty, unitCost: 100 }], paid: qty / 10 });
    for (const step of steps) {
      if (step === "buy 10") purchase = await create(lines(10000));
      if (step === "edit to 4") await shop.call("updatePurchase", { id: purchase, input: lines(4000) });
      if (step === "delete") await shop.call("deletePurchase", purchase);
      if (step === "to service" || step === "to pcs") {
        await shop.call("updateProduct", { id: soap.id, patch: { unit: step === "to service" ? "service" : "pcs" } });
      }
    }
    const moved = (await shop.one("SELECT COALESCE(SUM(delta), 0) AS n FROM stock_movements WHERE product_id = ?", [soap.id])).n;
    expect([await stock(soap.id), moved]).toEqual([expected, expected]);
  });
});
