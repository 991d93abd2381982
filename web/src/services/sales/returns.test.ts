import { beforeEach, describe, expect, it } from "vitest";
import { prorate } from "./returns";
import { seededRandom } from "../../testing/random";
import { codeOf, openShop, type Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

const cash = (amount: number) => [{ method: "cash", amount }];
const stockOf = async (id: number) => (await shop.db.get<{ s: number }>("SELECT stock_qty AS s FROM products WHERE id = ?", [id]))!.s;

async function sell(lines: object[], payments = cash(1_000_000)) {
  return shop.call("checkout", { lines, payments });
}

describe("prorate", () => {
  it.each([
    [30, 2, 3, 20],
    [50, 1, 3, 17],
    [5, 1, 2, 3],
    [1, 1, 3, 0],
    [2 ** 52, 3, 4, 3 * 2 ** 50],
  ])("%i × %i / %i = %i", (value, part, whole, expected) => {
    expect(prorate(value, part, whole)).toBe(expected);
  });
});

describe("createReturn", () => {
  it.each([
    { name: "2 of 3 at a line discount of 30", discount: 30, back: 2000, expected: 20 },
    { name: "1 of 3 at a line discount of 50", discount: 50, back: 1000, expected: 17 },
  ])("prorates $name", async ({ discount, back, expected }) => {
    const p = await shop.product({ price_sell: 1000, vat_rate: 500 });
    const sale = await sell([{ productId: p.id, qty: 3000, discount }]);
    const ret = await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty: back }], refundMethod: "cash" });
    const item = sale.items[0];
    expect(ret.items).toHaveLength(1);
    expect(ret.items[0]).toMatchObject({
      qty: back,
      discount: expected,
      unit_price: 1000,
      warranty_months: 0,
      line_total: prorate(item.line_total, back, 3000),
      vat_amount: prorate(item.vat_amount, back, 3000),
    });
    expect(ret.total).toBe(ret.items[0].line_total + ret.items[0].vat_amount);
    expect(ret.subtotal).toBe(ret.items[0].line_total + expected);
    expect(ret.payments).toEqual([{ method: "cash", amount: ret.total, reference: null }]);
  });

  it("spreads a return over several sale lines of one product, from the first", async () => {
    const p = await shop.product({ price_sell: 1000, warranty_months: 12 });
    const other = await shop.product({ price_sell: 500 });
    const sale = await sell([
      { productId: p.id, qty: 2000, discount: 100 },
      { productId: other.id, qty: 1000 },
      { productId: p.id, qty: 3000 },
    ]);
    const ret = await shop.call("createReturn", {
      originalId: sale.id,
      lines: [{ productId: p.id, qty: 3000 }],
      refundMethod: "card",
      notes: " damaged ",
    });
    expect(ret).toMatchObject({ kind: "return", original_invoice_id: sale.id, number: "RET-20250301-000001", notes: "damaged", change_given: 0 });
    expect(ret.items.map((i: { qty: number; discount: number; line_total: number }) => [i.qty, i.discount, i.line_total])).toEqual([
      [2000, 100, 1900],
      [1000, 0, 1000],
    ]);
    expect(ret).toMatchObject({ subtotal: 3000, discount: 100, vat_total: 0, total: 2900, paid: 2900 });
    expect(await stockOf(p.id)).toBe(-2000);
    expect(await shop.call("returnable", sale.id)).toEqual([
      [p.id, 2000],
      [other.id, 1000],
    ]);
    const audit = await shop.db.get<{ diff: string }>("SELECT diff FROM audit_log WHERE action = 'return'");
    expect(JSON.parse(audit!.diff)).toEqual({ number: ret.number, original: sale.number, total: 2900 });
  });

  it("takes later returns from the sale lines that are still left, never a line twice", async () => {
    const p = await shop.product({ price_sell: 1000 });
    const sale = await sell([
      { productId: p.id, qty: 1000, discount: 400 },
      { productId: p.id, qty: 2000 },
    ]);
    const back = async (lines: number[]) =>
      shop.call("createReturn", { originalId: sale.id, lines: lines.map((qty) => ({ productId: p.id, qty })), refundMethod: "cash" });
    const first = await back([1000]);
    const second = await back([1000, 1000]);
    expect(first.items.map((i: { discount: number }) => i.discount)).toEqual([400]);
    expect(second.items.map((i: { qty: number; discount: number }) => [i.qty, i.discount])).toEqual([
      [1000, 0],
      [1000, 0],
    ]);
    // Returning everything refunds exactly what the sale took.
    expect(first.total + second.total).toBe(sale.total);
  });

  it("knows which sale lines a return took after an earlier return was voided", async () => {
    const p = await shop.product({ price_sell: 1000 });
    const sale = await sell([
      { productId: p.id, qty: 1000, discount: 400 },
      { productId: p.id, qty: 2000 },
    ]);
    const back = (qty: number) => shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty }], refundMethod: "cash" });
    const first = await back(1000); // the discounted line
    const second = await back(1000); // one of the full-price line
    await shop.call("voidInvoice", { id: first.id, reason: "mistake" });
    const third = await back(2000);
    expect(third.items.map((i: { qty: number; discount: number }) => [i.qty, i.discount])).toEqual([
      [1000, 400],
      [1000, 0],
    ]);
    expect(second.total + third.total).toBe(sale.total);
  });

  it.each([
    { name: "three returns of one of three", unit: "pcs", price: 333, vat: 500, qty: 3000, discount: 100, backs: [1000, 1000, 1000] },
    { name: "four returns of a thousandth of a 2-baisa line", unit: "kg", price: 500, vat: 0, qty: 4, discount: 0, backs: [1, 1, 1, 1] },
    { name: "two of three, then the last", unit: "pcs", price: 1001, vat: 500, qty: 3000, discount: 1, backs: [2000, 1000] },
    { name: "a 1-baisa line", unit: "pcs", price: 1, vat: 0, qty: 1000, discount: 0, backs: [1000] },
  ])("adds the returns of a line up to the line exactly: $name", async ({ unit, price, vat, qty, discount, backs }) => {
    const p = await shop.product({ unit, price_sell: price, vat_rate: vat });
    const sale = await sell([{ productId: p.id, qty, discount }]);
    const returns = [];
    for (const back of backs) {
      returns.push(await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty: back }], refundMethod: "cash" }));
    }
    const items = returns.flatMap((r) => r.items);
    for (const key of ["discount", "line_total", "vat_amount"] as const) {
      expect([key, items.reduce((sum, it) => sum + it[key], 0)]).toEqual([key, sale.items[0][key]]);
      expect(items.every((it) => it[key] >= 0)).toBe(true);
    }
    expect(returns.reduce((sum, r) => sum + r.total, 0)).toBe(sale.total);
    // Every refund, down to one baisa, is paid out and recorded.
    for (const r of returns) {
      expect(r.payments).toEqual(r.total > 0 ? [{ method: "cash", amount: r.total, reference: null }] : []);
      expect(await shop.all("SELECT method, amount FROM invoice_payments WHERE invoice_id = ?", [r.id])).toEqual(
        r.total > 0 ? [{ method: "cash", amount: r.total }] : [],
      );
    }
  });

  it.each(["written by this version", "written before return lines named their sale line"])(
    "refunds what is left after returning one line, the other, voiding the first and returning the rest: %s",
    async (kind) => {
      const p = await shop.product({ price_sell: 1000 });
      const sale = await sell([
        { productId: p.id, qty: 1000, discount: 400 },
        { productId: p.id, qty: 2000 },
      ]);
      const back = (qty: number) =>
        shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty }], refundMethod: "cash" });
      const legacy = (qty: number, discount: number, lineTotal: number) =>
        shop.addInvoice({
          kind: "return",
          originalId: sale.id,
          user: shop.manager,
          at: "2025-03-01T09:00:00.000Z",
          total: lineTotal,
          discount,
          lines: [{ productId: p.id, qty, unitPrice: 1000, discount, lineTotal }],
        });
      const first = kind.startsWith("written by") ? (await back(1000)).id : await legacy(1000, 400, 600);
      const second = kind.startsWith("written by") ? (await back(2000)).total : (await legacy(2000, 0, 2000), 2000);
      await shop.call("voidInvoice", { id: first, reason: "mistake" });
      const rest = await back(1000);
      expect(rest.items.map((i) => [i.qty, i.discount, i.line_total])).toEqual([[1000, 400, 600]]);
      expect(second + rest.total).toBe(sale.total);
    },
  );

  it.each([1, 2, 3, 4, 5, 6])(
    "refunds exactly what the sale took, line by line, however returns and voids of returns follow one another (seed %i)",
    async (seed) => {
      const r = seededRandom(seed);
      for (let round = 0; round < 6; round++) {
        const p = await shop.product({ price_sell: r.int(101, 2999), vat_rate: r.pick([0, 500, 500, 1000]) });
        const other = await shop.product({ price_sell: r.int(1, 999), vat_rate: 500 });
        const lines = Array.from({ length: r.int(2, 3) }, () => ({ productId: p.id, qty: r.int(1, 4) * 1000, discount: r.int(0, 3) * r.int(0, 97) }));
        if (r.next() < 0.5) lines.splice(1, 0, { productId: other.id, qty: 1000, discount: 0 });
        const sale = await sell(lines);
        const back = (productId: number, qty: number) =>
          shop.call("createReturn", { originalId: sale.id, lines: [{ productId, qty }], refundMethod: "cash" });
        const left = async (productId: number) => new Map(await shop.call("returnable", sale.id)).get(productId) ?? 0;
        const returns: number[] = [];
        for (let step = 0; step < 5; step++) {
          const rest = await left(p.id);
          if (returns.length > 0 && (rest === 0 || r.next() < 0.35)) {
            await shop.call("voidInvoice", { id: returns.splice(r.int(0, returns.length - 1), 1)[0], reason: "mistake" });
          } else if (rest > 0) {
            returns.push((await back(p.id, r.int(1, rest / 1000) * 1000)).id);
          }
        }
        // Whatever came before, returning the rest gives back the rest of the money.
        for (const id of [p.id, other.id]) if ((await left(id)) > 0) await back(id, await left(id));
        const refunded = await shop.all<{ sale_item_id: number; discount: number; line_total: number; vat_amount: number }>(
          `SELECT ri.sale_item_id, ri.discount, ri.line_total, ri.vat_amount FROM invoices rt
           JOIN invoice_items ri ON ri.invoice_id = rt.id WHERE rt.original_invoice_id = ? AND rt.status = 'completed'`,
          [sale.id],
        );
        const paid = await shop.one<{ total: number }>(
          "SELECT SUM(total) AS total FROM invoices WHERE original_invoice_id = ? AND status = 'completed'",
          [sale.id],
        );
        expect({ round, refunded: paid.total }).toEqual({ round, refunded: sale.total });
        for (const item of sale.items) {
          const taken = refunded.filter((x) => x.sale_item_id === item.id);
          for (const key of ["discount", "line_total", "vat_amount"] as const) {
            expect({ round, line: item.id, key, sum: taken.reduce((sum, x) => sum + x[key], 0) }).toEqual({ round, line: item.id, key, sum: item[key] });
          }
        }
      }
    },
  );

  it("lets repeated returns take back what was sold, then refuses with max 0", async () => {
    const p = await shop.product();
    const sale = await sell([{ productId: p.id, qty: 2000 }]);
    const back = () => shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty: 1000 }], refundMethod: "cash" });
    await back();
    await back();
    await expect(back()).rejects.toMatchObject({ code: "return_exceeds", params: { max: 0 } });
  });

  it("shares what is returnable between two lines of one product", async () => {
    const p = await shop.product();
    const sale = await sell([{ productId: p.id, qty: 3000 }]);
    await expect(
      shop.call("createReturn", {
        originalId: sale.id,
        lines: [{ productId: p.id, qty: 2000 }, { productId: p.id, qty: 2000 }],
        refundMethod: "cash",
      }),
    ).rejects.toMatchObject({ code: "return_exceeds", params: { max: 1000 } });
    expect(await shop.count("invoices", "kind = 'return'")).toBe(0);
  });

  it.each([
    { name: "a missing sale", arg: (id: number) => ({ originalId: id + 99, lines: [{ productId: 1, qty: 1000 }] }), code: "return_not_allowed" },
    { name: "no lines", arg: (id: number) => ({ originalId: id, lines: [] }), code: "cart_empty" },
    { name: "a zero quantity", arg: (id: number) => ({ originalId: id, lines: [{ productId: 1, qty: 0 }] }), code: "qty_invalid" },
    { name: "a product not on the sale", arg: (id: number) => ({ originalId: id, lines: [{ productId: 42, qty: 1 }] }), code: "return_exceeds" },
    { name: "a credit refund", arg: (id: number) => ({ originalId: id, lines: [], refundMethod: "credit" }), code: "credit_disabled" },
  ])("refuses $name with $code", async ({ arg, code }) => {
    const p = await shop.product();
    const sale = await sell([{ productId: p.id, qty: 1000 }]);
    expect(await codeOf(shop.call("createReturn", { refundMethod: "cash", ...arg(sale.id) }))).toBe(code);
  });

  it("refuses a return of a return and of a void sale", async () => {
    const p = await shop.product();
    const sale = await sell([{ productId: p.id, qty: 2000 }]);
    const ret = await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty: 1000 }], refundMethod: "cash" });
    expect(await codeOf(shop.call("createReturn", { originalId: ret.id, lines: [{ productId: p.id, qty: 1000 }] }))).toBe("return_not_allowed");
    const other = await sell([{ productId: p.id, qty: 1000 }]);
    await shop.call("voidInvoice", { id: other.id, reason: "wrong item" });
    expect(await codeOf(shop.call("createReturn", { originalId: other.id, lines: [{ productId: p.id, qty: 1000 }] }))).toBe("return_not_allowed");
  });

  it("refuses a cashier before looking at the request", async () => {
    expect(await codeOf(shop.call("createReturn", { originalId: -1, refundMethod: "credit" }, shop.cashier))).toBe("forbidden");
    expect(await codeOf(shop.call("voidInvoice", { id: -1, reason: "" }, shop.cashier))).toBe("forbidden");
  });
});

describe("voidInvoice", () => {
  it("puts a sale's goods back and keeps its payments", async () => {
    const p = await shop.product({ opening_qty: 5000 });
    const sale = await sell([{ productId: p.id, qty: 2000 }]);
    await shop.call("voidInvoice", { id: sale.id, reason: "  customer left  " });
    expect(await stockOf(p.id)).toBe(5000);
    expect((await shop.call("getInvoice", sale.id))?.status).toBe("void");
    expect(await shop.count("invoice_payments", `invoice_id = ${sale.id}`)).toBe(1);
    expect(await shop.db.get("SELECT delta, reason, ref_type, ref_id FROM stock_movements ORDER BY id DESC")).toEqual({
      delta: 2000,
      reason: "adjustment",
      ref_type: "void",
      ref_id: sale.id,
    });
    const audit = await shop.db.get<{ diff: string }>("SELECT diff FROM audit_log WHERE action = 'void'");
    expect(JSON.parse(audit!.diff)).toEqual({ number: sale.number, total: sale.total, reason: "customer left" });
    expect(await codeOf(shop.call("voidInvoice", { id: sale.id, reason: "again" }))).toBe("void_not_allowed");
  });

  it("refuses a sale with returns until the return is voided, which makes goods returnable again", async () => {
    const p = await shop.product({ opening_qty: 5000 });
    const sale = await sell([{ productId: p.id, qty: 2000 }]);
    const ret = await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty: 2000 }], refundMethod: "cash" });
    expect(await shop.call("returnable", sale.id)).toEqual([[p.id, 0]]);
    expect(await codeOf(shop.call("voidInvoice", { id: sale.id, reason: "mistake" }))).toBe("void_has_returns");

    await shop.call("voidInvoice", { id: ret.id, reason: "mistake" });
    expect(await stockOf(p.id)).toBe(3000);
    expect(await shop.call("returnable", sale.id)).toEqual([[p.id, 2000]]);
    await shop.call("voidInvoice", { id: sale.id, reason: "mistake" });
    expect(await stockOf(p.id)).toBe(5000);
  });

  it.each([
    { name: "a credit sale from before the balances were reset", kind: "sale", at: "2025-03-01T08:00:00.000Z", after: 0 },
    { name: "a credit-refunded return from before the reset", kind: "return", at: "2025-03-01T08:00:00.000Z", after: 0 },
    { name: "a credit sale recorded since the reset", kind: "sale", at: "2999-01-01T08:00:00.000Z", after: -600 },
    { name: "a credit-refunded return recorded since the reset", kind: "return", at: "2999-01-01T08:00:00.000Z", after: 600 },
  ] as const)("voiding $name moves the balance by $after", async ({ kind, at, after }) => {
    const p = await shop.addProduct();
    const { lastId: customer } = await shop.db.run("INSERT INTO customers (name) VALUES ('Salim')");
    const sale = await shop.addInvoice({ user: shop.manager, at, total: 600, customerId: customer, lines: [{ productId: p, qty: 1000, unitPrice: 600 }], payments: [{ method: "credit", amount: 600 }] });
    const target =
      kind === "sale"
        ? sale
        : await shop.addInvoice({ kind: "return", originalId: sale, user: shop.manager, at, total: 600, customerId: customer, lines: [{ productId: p, qty: 1000, unitPrice: 600 }], payments: [{ method: "credit", amount: 600 }] });
    await shop.call("voidInvoice", { id: target, reason: "old debt" });
    expect((await shop.one("SELECT balance FROM customers WHERE id = ?", [customer])).balance).toBe(after);
  });

  it.each([
    { reason: "ab", code: "reason_required" },
    { reason: "   abc   ", code: "ok" },
    { reason: 12345, code: "reason_required" },
  ])("reason $reason: $code", async ({ reason, code }) => {
    const p = await shop.product();
    const sale = await sell([{ productId: p.id, qty: 1000 }]);
    expect(await codeOf(shop.call("voidInvoice", { id: sale.id, reason }))).toBe(code);
  });
});
