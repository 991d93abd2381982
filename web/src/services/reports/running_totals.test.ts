import { describe, expect, it } from "vitest";
import { checkRestoredImage, closeNewInvoices, guardCompletedInvoices, openDatabase, openNewInvoice } from "../../core/db";
import type { Database, Query } from "../../core/db";
import { addDays } from "../../core/units";
import { seededRandom as random } from "../../testing/random";
import type { Random } from "../../testing/random";
import { openShop } from "../../testing/shop";
import type { Shop } from "../../testing/shop";
import { profit, salesByDay, salesSummary, topOfGroups, topProducts, vatByRate } from "./figures";
import type { DayRange } from "./figures";
import { buildRunningTotals, dropRunningTotals, RT_VERSION, totalsReady } from "./running_totals";
import {
  dailyFromTotals,
  profitFromTotals,
  splitByMonths,
  summaryFromTotals,
  topFromTotals,
  vatFromTotals,
} from "./totals_figures";


const FIRST_DAY = "2025-01-27";
const SPAN_DAYS = 80; // late January to mid April: three month edges

/** A timestamp in the span, often right at or just before a business day's edge (20:00Z). */
function timestampIn(r: Random): string {
  const day = addDays(FIRST_DAY, r.int(0, SPAN_DAYS));
  const utcDate = addDays(day, -1);
  switch (r.int(0, 3)) {
    case 0:
      return `${utcDate}T20:00:00.000Z`;
    case 1:
      return `${day}T19:59:59.999Z`;
    default: {
      const ms = r.int(0, 86_399_999);
      return new Date(Date.parse(`${utcDate}T20:00:00.000Z`) + ms).toISOString();
    }
  }
}

interface World {
  db: Database;
  cashier: number;
  manager: number;
  products: number[];
  sales: number[];
  expenses: number[];
  customer: number;
  supplier: number;
}

async function makeWorld(shop: Shop): Promise<World> {
  const products: number[] = [];
  for (let i = 0; i < 12; i++) products.push(await shop.addProduct({ name: `P${i}`, name_ar: i % 3 ? `منتج ${i}` : null }));
  const customer = (await shop.db.run("INSERT INTO customers (name) VALUES ('C')")).lastId;
  const supplier = (await shop.db.run("INSERT INTO suppliers (name) VALUES ('S')")).lastId;
  // The cashier's shift stays open, so drawer moves can be made all along.
  await shop.db.run("INSERT INTO shifts (id, opened_by, opened_at, opening_float) VALUES (1, ?, '2025-01-01T00:00:00.000Z', 0)", [shop.cashier.id]);
  return { db: shop.db, cashier: shop.cashier.id, manager: shop.manager.id, products, sales: [], expenses: [], customer, supplier };
}

const METHODS = ["cash", "card", "mobile", "credit"] as const;

/** One random write of the kinds a shop makes: sales, partial returns, voids, expenses, payments. */
async function randomWrite(w: World, r: Random): Promise<void> {
  const { db } = w;
  const at = timestampIn(r);
  const roll = r.int(0, 99);
  if (roll < 50 || w.sales.length === 0) {
    const lines = Array.from({ length: r.int(1, 4) }, () => ({
      productId: r.pick(w.products),
      qty: r.int(1, 5) * r.pick([1, 250, 1000]),
      unitPrice: r.int(0, 3000),
      unitCost: r.int(0, 2500),
      vatRate: r.pick([0, 500, 500, 1000]),
      vatAmount: r.int(0, 80),
      lineTotal: r.int(0, 6000),
    }));
    const total = r.int(1, 20_000);
    const split = r.int(0, total);
    const payments = r.next() < 0.3 ? [{ method: r.pick(METHODS), amount: split }, { method: r.pick(METHODS), amount: total - split }] : [{ method: r.pick(METHODS), amount: total }];
    const id = await addInvoice(db, { cashier: w.cashier, at, total, vat: r.int(0, 900), discount: r.int(0, 300), lines, payments });
    w.sales.push(id);
  } else if (roll < 65) {
    // A partial return of one earlier sale: some of its lines, part of each quantity.
    const sale = r.pick(w.sales);
    const lines = await db.all<{ product_id: number; qty: number; unit_cost: number; vat_rate: number; line_total: number }>(
      "SELECT product_id, qty, unit_cost, vat_rate, line_total FROM invoice_items WHERE invoice_id = ?",
      [sale],
    );
    const back = lines.filter(() => r.next() < 0.6).map((l) => ({
      productId: l.product_id,
      qty: Math.max(1, Math.floor(l.qty / r.int(1, 3))),
      unitCost: l.unit_cost,
      vatRate: l.vat_rate,
      vatAmount: r.int(0, 40),
      lineTotal: Math.floor(l.line_total / 2),
    }));
    const total = r.int(1, 5000);
    await addInvoice(db, { kind: "return", originalId: sale, cashier: w.cashier, at, total, vat: r.int(0, 200), discount: r.int(0, 50), lines: back, payments: [{ method: r.pick(METHODS), amount: total }] });
  } else if (roll < 75) {
    await db.run("UPDATE invoices SET status = 'void' WHERE id = ? AND status = 'completed'", [r.pick(w.sales)]);
  } else if (roll < 85) {
    const { lastId } = await db.run("INSERT INTO expenses (category, amount, user_id, created_at) VALUES ('rent', ?, ?, ?)", [r.int(1, 9000), w.manager, at]);
    w.expenses.push(lastId);
  } else if (roll < 90 && w.expenses.length > 0) {
    // An expense corrected (amount and date) or removed.
    const id = r.pick(w.expenses);
    if (r.next() < 0.5) await db.run("UPDATE expenses SET amount = ?, created_at = ? WHERE id = ?", [r.int(1, 9000), at, id]);
    else await db.run("DELETE FROM expenses WHERE id = ?", [id]);
  } else if (roll < 95) {
    await db.run("INSERT INTO customer_payments (customer_id, amount, method, user_id, created_at) VALUES (?, ?, ?, ?, ?)", [w.customer, r.int(1, 5000), r.pick(["cash", "card", "mobile"]), w.manager, at]);
  } else if (roll < 98) {
    await db.run("INSERT INTO supplier_payments (supplier_id, amount, method, user_id, created_at) VALUES (?, ?, ?, ?, ?)", [w.supplier, r.int(1, 5000), r.pick(["cash", "card", "mobile"]), w.manager, at]);
  } else {
    await db.run("INSERT INTO drawer_moves (shift_id, user_id, direction, amount, reason, created_at) VALUES (1, ?, ?, ?, 'r', ?)", [w.cashier, r.pick(["in", "out"]), r.int(1, 5000), at]);
  }
}

function randomRange(r: Random): DayRange {
  const from = addDays(FIRST_DAY, r.int(-3, SPAN_DAYS));
  switch (r.int(0, 4)) {
    case 0:
      return { fromDay: from, toDay: from };
    case 1: {
      // A whole calendar month, or from its first day on.
      const first = from.slice(0, 8) + "01";
      return { fromDay: first, toDay: r.next() < 0.5 ? addDays(addDays(first, 40).slice(0, 8) + "01", -1) : addDays(first, r.int(0, 70)) };
    }
    case 2:
      return { fromDay: addDays(from, 3), toDay: from }; // backwards: empty
    default:
      return { fromDay: from, toDay: addDays(from, r.int(0, SPAN_DAYS)) };
  }
}

async function reference(q: Query, range: DayRange) {
  return {
    summary: await salesSummary(q, range),
    daily: await salesByDay(q, range),
    profit: await profit(q, range),
    vat: await vatByRate(q, range),
    top: await topProducts(q, range, 5),
    topStep: await topProducts(q, range, 5),
    topWhole: await topProducts(q, range, 5),
  };
}

async function fromTotals(q: Query, range: DayRange) {
  return {
    summary: await summaryFromTotals(q, range),
    daily: await dailyFromTotals(q, range),
    profit: await profitFromTotals(q, range),
    vat: await vatFromTotals(q, range),
    top: await topFromTotals(q, range, 5),
    // Prefixes of one row at a time: the threshold's stop is what decides.
    topStep: await topFromTotals(q, range, 5, 1),
    // The whole months summed in one pass, as where sales spread evenly.
    topWhole: await topFromTotals(q, range, 5, 1, 0),
  };
}

async function compareRanges(db: Database, r: Random, count: number): Promise<void> {
  const ranges = [{ fromDay: "2025-02-01", toDay: "2025-03-31" }, ...Array.from({ length: count }, () => randomRange(r))];
  await db.tx(async (q) => {
    for (const range of ranges) expect({ range, ...(await fromTotals(q, range)) }).toEqual({ range, ...(await reference(q, range)) });
  });
}

describe("running totals", () => {
  it.each([1, 2, 3])("give every figure of the plain queries on a random shop, built while it trades, and keep them in the image (seed %i)", async (seed) => {
    const r = random(seed);
    // A stored shop from before the totals: documents written before this database was opened.
    const world = await makeWorld(await openShop());
    for (let i = 0; i < 400; i++) await randomWrite(world, r);
    await buildRunningTotals(world.db);
    await world.db.tx(dropRunningTotals);
    const db = await openDatabase({ data: await world.db.snapshot() });
    await guardCompletedInvoices(db);
    const live: World = { ...world, db };

    expect(await db.tx(totalsReady)).toBe(false);
    // Tiny slices, with the shop trading between them: voids and returns of
    // documents the build has and has not reached yet, new sales past its end.
    // The last stored documents sit right at the build's end: touched first.
    const edge = async () => {
      await db.run("UPDATE invoices SET status = 'void' WHERE id = (SELECT MAX(id) FROM invoices) AND status = 'completed'");
      await db.run("UPDATE expenses SET amount = amount + 1 WHERE id = (SELECT MAX(id) FROM expenses)");
    };
    let slices = 0;
    await buildRunningTotals(db, {
      sliceMs: 0,
      schedule: (next) => void (slices++ === 1 ? edge() : randomWrite(live, r)).then(next),
    });
    expect(slices).toBeGreaterThan(8);
    expect(await db.tx(totalsReady)).toBe(true);
    for (let i = 0; i < 150; i++) await randomWrite(live, r);
    await compareRanges(db, r, 120);

    // The image keeps them, triggers included: a copy answers at once, and
    // stays right through writes of a handle that never built anything.
    const copy = await openDatabase({ data: await db.snapshot() });
    await guardCompletedInvoices(copy);
    expect(await copy.tx(totalsReady)).toBe(true);
    expect(await copy.all("SELECT name FROM sqlite_temp_master WHERE name LIKE 'rt\\_%' ESCAPE '\\'")).toEqual([]);
    for (let i = 0; i < 100; i++) await randomWrite({ ...live, db: copy }, r);
    await compareRanges(copy, r, 40);
  });

  it("are built again, and right, when the image's marker is of another version", async () => {
    const r = random(7);
    const world = await makeWorld(await openShop());
    for (let i = 0; i < 200; i++) await randomWrite(world, r);
    await buildRunningTotals(world.db);
    // Wrong figures under an old marker: none of them may survive.
    await world.db.run("UPDATE rt_day SET gross = gross + 1000, invoices = invoices + 1");
    await world.db.run("UPDATE rt_state SET version = ?", [RT_VERSION - 1]);
    const db = await openDatabase({ data: await world.db.snapshot() });
    expect(await db.tx(totalsReady)).toBe(true); // ready, but of another version
    await buildRunningTotals(db);
    expect(await db.get("SELECT version FROM rt_state")).toEqual({ version: RT_VERSION });
    await compareRanges(db, r, 40);
  });

  it("are never taken from a restored image: made again from its documents", async () => {
    const r = random(11);
    const world = await makeWorld(await openShop());
    for (let i = 0; i < 150; i++) await randomWrite(world, r);
    await buildRunningTotals(world.db);
    await world.db.run("UPDATE rt_day SET gross = gross + 1000");
    const restored = await checkRestoredImage(await world.db.snapshot());
    const db = await openDatabase({ data: restored });
    expect(await db.all("SELECT name FROM sqlite_master WHERE name LIKE 'rt\\_%' ESCAPE '\\'")).toEqual([]);
    await buildRunningTotals(db);
    await compareRanges(db, r, 30);
  });

  it("rank a best seller tied with one not yet read by its name, as every line would", async () => {
    const shop = await openShop();
    const first = await shop.addProduct({ name: "Zaatar" });
    const second = await shop.addProduct({ name: "Apricots" });
    for (const productId of [first, second]) {
      await shop.addInvoice({ user: shop.cashier, at: "2025-03-05T10:00:00.000Z", total: 100, lines: [{ productId, qty: 1000, unitPrice: 100 }] });
    }
    await buildRunningTotals(shop.db);
    const month = { fromDay: "2025-03-01", toDay: "2025-03-31" };
    const top = await shop.db.tx((q) => topFromTotals(q, month, 1, 1));
    expect(top.map((p) => p.name)).toEqual(["Apricots"]);
    expect(top).toEqual(await shop.db.tx((q) => topProducts(q, month, 1)));
  });

  it("answer the reports once built, and are left unused by a timestamp in another form", async () => {
    const shop = await openShop();
    const product = await shop.addProduct();
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T10:00:00.000Z", total: 1050, lines: [{ productId: product, qty: 1000, unitPrice: 1000 }] });
    await buildRunningTotals(shop.db); // waits for the build the shop's session started
    expect(await shop.db.tx(totalsReady)).toBe(true);
    const month = { fromDay: "2025-03-01", toDay: "2025-03-31" };
    const fast = await shop.call("reports", month);
    expect(fast.summary.grossSales).toBe(1050);
    expect(fast.top).toEqual([{ product_id: product, name: "Product 1", name_en: "Product 1", qty: 1000, revenue: 1000, profit: 1000 }]);
    // A change the guards refuse takes back what the totals' triggers did before it.
    await expect(shop.db.run("UPDATE invoices SET total = 5, status = 'void'")).rejects.toThrow(/immutable/);
    expect((await shop.call("reports", month)).summary).toEqual(fast.summary);
    // A timestamp without milliseconds sorts differently as text: the plain queries answer from now on.
    await shop.addInvoice({ user: shop.cashier, at: "2025-03-02T10:00:00Z", total: 7 });
    expect(await shop.db.tx(totalsReady)).toBe(false);
    expect((await shop.call("reports", month)).summary.grossSales).toBe(1057);
  });

  it("stop quietly when the database closes during the build", async () => {
    const shop = await openShop();
    for (let i = 0; i < 30; i++) await shop.addInvoice({ user: shop.cashier, at: "2025-03-01T10:00:00.000Z", total: 5 });
    const db = await openDatabase({ data: await shop.db.snapshot() });
    const build = buildRunningTotals(db, { sliceMs: 0, schedule: (next) => void db.close().then(next) });
    await expect(build).resolves.toBeUndefined();
  });

  it.each([
    [{ fromDay: "2025-03-01", toDay: "2025-03-31" }, ["2025-03", "2025-03"], []],
    [{ fromDay: "2025-03-01", toDay: "2025-03-30" }, null, [["2025-03-01", "2025-03-30"]]],
    [{ fromDay: "2025-02-15", toDay: "2025-05-10" }, ["2025-03", "2025-04"], [["2025-02-15", "2025-02-28"], ["2025-05-01", "2025-05-10"]]],
    [{ fromDay: "2024-02-02", toDay: "2024-03-31" }, ["2024-03", "2024-03"], [["2024-02-02", "2024-02-29"]]],
    [{ fromDay: "2025-03-31", toDay: "2025-04-01" }, null, [["2025-03-31", "2025-04-01"]]],
  ])("split %j into whole months and edges", (range, months, edges) => {
    const split = splitByMonths(range);
    expect(split.months).toEqual(months);
    expect(split.edges.map((e) => [e.fromDay, e.toDay])).toEqual(edges);
  });
});

interface Doc {
  kind?: "sale" | "return";
  originalId?: number;
  cashier: number;
  at: string;
  total: number;
  vat: number;
  discount: number;
  lines: { productId: number; qty: number; unitPrice?: number; unitCost: number; vatRate: number; vatAmount: number; lineTotal: number }[];
  payments: { method: string; amount: number }[];
}

async function addInvoice(db: Database, doc: Doc): Promise<number> {
  // One transaction, as the core writes a document: its lines go only under it.
  return db.tx(async (q) => {
    const { lastId } = await q.run(
      `INSERT INTO invoices (number, kind, original_invoice_id, user_id, subtotal, discount, vat_total, total, paid, status, created_at)
       VALUES ('D-' || (SELECT COALESCE(MAX(id), 0) + 1 FROM invoices), ?, ?, ?, 0, ?, ?, ?, ?, 'completed', ?)`,
      [doc.kind ?? "sale", doc.originalId ?? null, doc.cashier, doc.discount, doc.vat, doc.total, doc.total, doc.at],
    );
    await openNewInvoice(q, lastId);
    for (const l of doc.lines) {
      await q.run(
        `INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, unit_cost, vat_rate, vat_amount, line_total)
         VALUES (?, ?, 'line', ?, ?, ?, ?, ?, ?)`,
        [lastId, l.productId, l.qty, l.unitPrice ?? 0, l.unitCost, l.vatRate, l.vatAmount, l.lineTotal],
      );
    }
    for (const p of doc.payments) {
      await q.run("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (?, ?, ?)", [lastId, p.method, p.amount]);
    }
    await closeNewInvoices(q);
    return lastId;
  });
}
