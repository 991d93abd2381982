import { beforeEach, describe, expect, it } from "vitest";
import { openShop } from "../../testing/shop";
import type { InvoiceSeed, LineSeed, Shop } from "../../testing/shop";
import { marginBasisPoints, profit, salesByDay, salesSummary, stockValue, topProducts, vatByRate } from "./figures";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

const day = (d: string) => ({ fromDay: d, toDay: d });
const read = <T>(fn: (q: Parameters<typeof salesSummary>[0]) => Promise<T>) => shop.db.tx(fn);

describe("salesSummary and salesByDay", () => {
  it("nets a sale against its return and leaves a void out", async () => {
    const sale = await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T10:00:00.000Z", total: 1050, vat: 50, discount: 100 });
    await shop.addInvoice({ kind: "return", originalId: sale, user: shop.cashier, at: "2025-03-01T12:00:00.000Z", total: 525, vat: 25, discount: 50 });
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T13:00:00.000Z", total: 9999, vat: 99, status: "void" });

    const s = await read((q) => salesSummary(q, day("2025-03-01")));
    expect(s).toMatchObject({
      invoices: 1,
      returns: 1,
      grossSales: 1050,
      refunds: 525,
      netSales: 525,
      vat: 25,
      discounts: 50,
      byMethod: { cash: 525 },
    });
    expect(await read((q) => salesByDay(q, day("2025-03-01")))).toEqual([
      { day: "2025-03-01", invoices: 1, netSales: 525, vat: 25 },
    ]);
  });

  it("puts 21:00Z into the next business day", async () => {
    const late = await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T21:00:00.000Z", total: 700 });
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T19:59:59.999Z", total: 300 });
    await shop.addInvoice({ user: shop.cashier, at: "2025-02-28T20:00:00.000Z", total: 40 });
    await shop.addInvoice({ user: shop.cashier, at: "2025-02-28T19:59:59.999Z", total: 5 });
    await shop.addInvoice({ kind: "return", originalId: late, user: shop.cashier, at: "2025-03-02T20:00:00.000Z", total: 100 });

    expect((await read((q) => salesSummary(q, day("2025-03-01")))).grossSales).toBe(340);
    expect((await read((q) => salesSummary(q, day("2025-03-02")))).grossSales).toBe(700);
    expect(await read((q) => salesByDay(q, { fromDay: "2025-02-28", toDay: "2025-03-03" }))).toEqual([
      { day: "2025-02-28", invoices: 1, netSales: 5, vat: 0 },
      { day: "2025-03-01", invoices: 2, netSales: 340, vat: 0 },
      { day: "2025-03-02", invoices: 1, netSales: 700, vat: 0 },
      { day: "2025-03-03", invoices: 0, netSales: -100, vat: 0 },
    ]);
    // A range over every possible day reads only the days that have invoices.
    expect(await read((q) => salesByDay(q, { fromDay: "0001-01-01", toDay: "9999-12-31" }))).toHaveLength(4);
  });

  it("works out the cash through the drawers from sales, refunds, payments and drawer moves, never expenses", async () => {
    const at = "2025-03-01T09:00:00.000Z";
    shop.now = new Date(at);
    await shop.call("openShift", 1000, shop.cashier);
    await shop.call("drawerMove", { direction: "in", amount: 250, reason: "Change" }, shop.cashier);
    await shop.call("drawerMove", { direction: "out", amount: 120, reason: "Taxi", expenseCategory: "transport" }, shop.cashier);
    const customer = await shop.call("saveParty", { kind: "customer", input: { name: "Ali" } }, shop.manager);
    const supplier = await shop.call("saveParty", { kind: "supplier", input: { name: "Maha" } }, shop.manager);
    const sale = await shop.addInvoice({ user: shop.cashier, at, total: 2000 });
    await shop.addInvoice({ user: shop.cashier, at, total: 800, payments: [{ method: "card", amount: 600 }, { method: "cash", amount: 200 }] });
    await shop.addInvoice({ kind: "return", originalId: sale, user: shop.cashier, at, total: 500 });
    await shop.addInvoice({ user: shop.cashier, at, total: 7000, status: "void" });
    await shop.call("addExpense", { category: "rent", amount: 300 }, shop.manager);
    await shop.exec(
      `INSERT INTO customer_payments (customer_id, amount, method, user_id, created_at) VALUES (?, 100, 'cash', 1, ?), (?, 40, 'card', 1, ?)`,
      [customer, at, customer, at],
    );
    await shop.exec(
      `INSERT INTO supplier_payments (supplier_id, amount, method, user_id, created_at) VALUES (?, 50, 'cash', 1, ?), (?, 70, 'mobile', 1, ?), (?, 999, 'cash', 1, '2025-03-01T20:00:00.000Z')`,
      [supplier, at, supplier, at, supplier],
    );
    const s = await read((q) => salesSummary(q, day("2025-03-01")));
    expect(s).toMatchObject({
      byMethod: { cash: 1700, card: 600 },
      collections: 140,
      cashCollections: 100,
      supplierPayments: 120,
      cashSupplierPayments: 50,
      expenses: 300 + 120,
      drawerIn: 250,
      drawerOut: 120,
      cashNet: 1700 + 100 - 50 + 250 - 120,
    });
    expect(Object.keys(s.byMethod)).toEqual(["cash", "card"]);
  });
});

describe("profit", () => {
  it("rounds the cost per line and nets returns and expenses", async () => {
    const p = await shop.addProduct();
    const sale = await shop.addInvoice({
      user: shop.cashier,
      at: "2025-03-01T09:00:00.000Z",
      total: 10000,
      lines: [
        { productId: p, qty: 1000, unitCost: 6498, lineTotal: 9000 },
        { productId: p, qty: 500, unitCost: 1001, lineTotal: 500 },
        { productId: p, qty: 500, unitCost: 1001, lineTotal: 500 },
      ],
    });
    await shop.addInvoice({
      kind: "return",
      originalId: sale,
      user: shop.cashier,
      at: "2025-03-01T10:00:00.000Z",
      total: 500,
      lines: [{ productId: p, qty: 500, unitCost: 1001, lineTotal: 500 }],
    });
    await shop.call("addExpense", { category: "rent", amount: 700 }, shop.manager);
    // 6498 + 501 + 501 − 501: halves of 500.5 round up on every line.
    expect(await read((q) => profit(q, day("2025-03-01")))).toEqual({
      revenue: 9500,
      cogs: 6999,
      grossProfit: 2501,
      expenses: 700,
      netProfit: 1801,
      marginBp: 2633,
    });
  });

  it("has a zero margin without revenue", async () => {
    expect(await read((q) => profit(q, day("2025-03-01")))).toEqual({
      revenue: 0,
      cogs: 0,
      grossProfit: 0,
      expenses: 0,
      netProfit: 0,
      marginBp: 0,
    });
  });

  it.each([
    [2500, 10000, 2500],
    [1, 3, 3333],
    [2, 3, 6667],
    [1, 20000, 1],
    [-1, 20000, 0],
    [-3, 20000, -1],
    [-500, 100, -50000],
    [5, 0, 0],
    [5, -10, 0],
    [4503599627370, 9007199254740, 5000],
  ])("margin of profit %d on revenue %d is %d bp", (gp, revenue, bp) => {
    expect(marginBasisPoints(gp, revenue)).toBe(bp);
  });
});

describe("topProducts, stockValue and vatByRate", () => {
  // A document with `lines` by the cashier on 2025-03-01; its total plays no part here.
  const withLines = (lines: LineSeed[], more: Partial<InvoiceSeed> = {}) =>
    shop.addInvoice({ user: shop.cashier, at: "2025-03-01T09:00:00.000Z", total: 0, lines, ...more });

  it("ranks net sellers and drops a product returned as often as sold", async () => {
    const [tea, rice, oil, gone] = [
      await shop.addProduct({ name: "Tea", name_ar: "شاي" }),
      await shop.addProduct({ name: "Rice" }),
      await shop.addProduct({ name: "Oil" }),
      await shop.addProduct({ name: "Gone" }),
    ];
    const sale = await withLines([
      { productId: tea, qty: 1000, unitPrice: 2000, unitCost: 1500 },
      { productId: rice, qty: 2000, unitPrice: 1000, unitCost: 300 },
      { productId: oil, qty: 1000, unitPrice: 5000, unitCost: 4000 },
      { productId: gone, qty: 3000, unitPrice: 1000 },
    ]);
    await withLines([{ productId: tea, qty: 9000, unitPrice: 9000 }], { status: "void" });
    await withLines(
      [
        { productId: gone, qty: 3000, unitPrice: 1000 },
        { productId: oil, qty: 500, unitPrice: 5000, unitCost: 4000 },
      ],
      { kind: "return", originalId: sale },
    );
    // Revenue first, then quantity: rice and tea tie on revenue.
    expect(await read((q) => topProducts(q, day("2025-03-01"), 50))).toEqual([
      { product_id: oil, name: "Oil", name_en: "Oil", qty: 500, revenue: 2500, profit: 500 },
      { product_id: rice, name: "Rice", name_en: "Rice", qty: 2000, revenue: 2000, profit: 1400 },
      { product_id: tea, name: "شاي", name_en: "Tea", qty: 1000, revenue: 2000, profit: 500 },
    ]);
    expect(await read((q) => topProducts(q, day("2025-03-01"), 1))).toHaveLength(1);
  });

  it("breaks a tie at the last place by name", async () => {
    const ids = [];
    for (const name of ["Cumin", "Anise", "Basil", "Dill"]) ids.push(await shop.addProduct({ name }));
    const [cumin, anise, basil, dill] = ids;
    await withLines([
      { productId: cumin, qty: 1000, lineTotal: 500 },
      { productId: anise, qty: 1000, lineTotal: 500 },
      { productId: basil, qty: 1000, lineTotal: 500 },
      { productId: dill, qty: 2000, lineTotal: 500 },
    ]);
    const top = await read((q) => topProducts(q, day("2025-03-01"), 3));
    expect(top.map((t) => t.name)).toEqual(["Dill", "Anise", "Basil"]);
  });

  it("values stock at cost, negative stock at nothing, and leaves services and inactive products out", async () => {
    const rice = await shop.addProduct({ name: "Rice", name_ar: "أرز", unit: "kg", stock_qty: 1500, price_cost: 2345 });
    const short = await shop.addProduct({ name: "Short", stock_qty: -5000, price_cost: 1000 });
    const box = await shop.addProduct({ name: "Box", unit: "box", stock_qty: 2000, price_cost: 1000 });
    await shop.addProduct({ name: "Repair", unit: "service", stock_qty: 1000, price_cost: 1000 });
    await shop.addProduct({ name: "Old", stock_qty: 1000, price_cost: 1000, active: 0 });
    const rows = await read((q) => stockValue(q));
    expect(rows.map((r) => [r.id, r.name, r.value])).toEqual([
      [rice, "أرز", 3518],
      [box, "Box", 2000],
      [short, "Short", 0],
    ]);
    expect(rows[0]).toMatchObject({ sku: expect.any(String), unit: "kg", stock_qty: 1500, price_cost: 2345, price_sell: 1000 });
  });

  it("sums taxable amounts and VAT per rate, returns negatively", async () => {
    const p = await shop.addProduct();
    const sale = await withLines([
      { productId: p, qty: 1000, lineTotal: 2000, vatRate: 500, vatAmount: 100 },
      { productId: p, qty: 1000, lineTotal: 700, vatRate: 0, vatAmount: 0 },
      { productId: p, qty: 1000, lineTotal: 1000, vatRate: 500, vatAmount: 50 },
    ]);
    await withLines([{ productId: p, qty: 1000, lineTotal: 1000, vatRate: 500, vatAmount: 50 }], { kind: "return", originalId: sale });
    await withLines([{ productId: p, qty: 1000, lineTotal: 100, vatRate: 1000, vatAmount: 10 }], { status: "void" });
    expect(await read((q) => vatByRate(q, day("2025-03-01")))).toEqual([
      { vat_rate: 0, taxable: 700, vat: 0 },
      { vat_rate: 500, taxable: 2000, vat: 100 },
    ]);
  });
});
