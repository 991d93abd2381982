import { beforeEach, describe, expect, it } from "vitest";
import { codeOf, openShop, type Shop } from "../../testing/shop";

let shop: Shop;
beforeEach(async () => {
  shop = await openShop();
});

const cash = (amount: number) => [{ method: "cash", amount }];

describe("checkout", () => {
  it("writes the worked example: invoice, line, stock movement, payment and audit", async () => {
    const p = await shop.product({ price_sell: 1250, vat_rate: 500, price_cost: 900, warranty_months: 6, opening_qty: 5000 });
    const inv = await shop.call("checkout", { lines: [{ productId: p.id, qty: 2000 }], payments: cash(5000), notes: "  hi " });
    expect(inv).toMatchObject({
      number: "INV-20250301-000001",
      kind: "sale",
      status: "completed",
      subtotal: 2500,
      discount: 0,
      vat_total: 125,
      total: 2625,
      paid: 5000,
      change_given: 2375,
      notes: "hi",
      cashier: "Mona",
      customer_name: null,
      created_at: "2025-03-01T08:00:00.000Z",
    });
    expect(inv.items).toEqual([
      expect.objectContaining({ product_id: p.id, qty: 2000, unit_price: 1250, unit_cost: 900, vat_amount: 125, line_total: 2500, warranty_months: 6 }),
    ]);
    expect(inv.payments).toEqual([{ method: "cash", amount: 2625, reference: null }]);
    expect((await shop.db.get("SELECT stock_qty FROM products WHERE id = ?", [p.id]))!.stock_qty).toBe(3000);
    expect(await shop.db.get("SELECT delta, reason, ref_type, ref_id FROM stock_movements WHERE reason = 'sale'")).toEqual({
      delta: -2000,
      reason: "sale",
      ref_type: "invoice",
      ref_id: inv.id,
    });
    const audit = await shop.db.get<{ diff: string }>("SELECT diff FROM audit_log WHERE entity = 'invoice'");
    expect(JSON.parse(audit!.diff)).toEqual({ number: inv.number, total: 2625 });
    expect(await shop.call("getInvoice", inv.id)).toEqual(inv);
  });

  it("leaves a sale and its return complete: no later transaction adds a line or a payment under them", async () => {
    const p = await shop.product({ price_sell: 1000 });
    const sale = await shop.call("checkout", { lines: [{ productId: p.id, qty: 2000 }], payments: cash(2000) });
    const ret = await shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty: 1000 }], refundMethod: "cash" });
    for (const id of [sale.id, ret.id]) {
      await expect(shop.exec("INSERT INTO invoice_payments (invoice_id, method, amount) VALUES (?, 'cash', 1)", [id])).rejects.toThrow(
        "invoices are immutable",
      );
      await expect(
        shop.exec("INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, line_total) VALUES (?, ?, 'x', 1000, 1, 1)", [id, p.id]),
      ).rejects.toThrow("invoices are immutable");
    }
    expect(await shop.count("invoice_payments")).toBe(2);
  });

  it("prices from the catalogue and names the line in Arabic when it can", async () => {
    const p = await shop.product({ name: "Milk", name_ar: "حليب", price_sell: 450 });
    const inv = await shop.call("checkout", {
      lines: [{ productId: p.id, qty: 1000, unitPrice: 1, price: 1 }],
      payments: cash(450),
    });
    // The English name is kept beside it, for receipts that print it.
    expect(inv.items[0]).toMatchObject({ unit_price: 450, name: "حليب", name_en: "Milk" });
    expect(inv.total).toBe(450);
  });

  it("sells a product on several lines, stock going negative", async () => {
    const p = await shop.product({ opening_qty: 1000 });
    await shop.call("checkout", {
      lines: [{ productId: p.id, qty: 1000 }, { productId: p.id, qty: 2000 }],
      payments: cash(3000),
    });
    expect((await shop.db.get("SELECT stock_qty FROM products WHERE id = ?", [p.id]))!.stock_qty).toBe(-2000);
  });

  it("never stocks a service", async () => {
    const s = await shop.product({ unit: "service", opening_qty: 5000 });
    await shop.call("checkout", { lines: [{ productId: s.id, qty: 1000 }], payments: cash(1000) });
    expect((await shop.db.get("SELECT stock_qty FROM products WHERE id = ?", [s.id]))!.stock_qty).toBe(0);
    expect(await shop.count("stock_movements")).toBe(0);
  });

  it("stores the spread discount on each line", async () => {
    const ids = [(await shop.product()).id, (await shop.product()).id, (await shop.product()).id];
    const inv = await shop.call("checkout", {
      lines: ids.map((productId) => ({ productId, qty: 1000, discount: 0 })),
      invoiceDiscount: 10,
      payments: cash(2990),
    });
    expect(inv.items.map((i: { discount: number }) => i.discount)).toEqual([4, 3, 3]);
    expect(inv.items.map((i: { line_total: number }) => i.line_total)).toEqual([996, 997, 997]);
    expect(inv.discount).toBe(10);
  });

  it("refuses a product deactivated after it went into the cart", async () => {
    const p = await shop.product();
    await shop.call("setProductActive", { id: p.id, active: false });
    await expect(shop.call("checkout", { lines: [{ productId: p.id, qty: 1000 }], payments: cash(1000) })).rejects.toMatchObject({
      code: "product_unavailable",
      params: { id: p.id },
    });
    expect(await codeOf(shop.call("checkout", { lines: [{ productId: 999, qty: 1000 }] }))).toBe("product_unavailable");
  });

  it.each([
    { name: "an empty cart", cart: { lines: [], payments: cash(1000) }, code: "cart_empty" },
    { name: "a missing customer", cart: { customerId: 77 }, code: "customer_not_found" },
    { name: "an inactive customer", cart: { customerId: 1 }, code: "customer_not_found" },
    { name: "payments that are not a list", cart: { payments: { method: "cash", amount: 1000 } }, code: "payment_invalid" },
    { name: "a credit payment of 0", cart: { payments: [...cash(1000), { method: "credit", amount: 0 }] }, code: "credit_disabled" },
    { name: "underpayment", cart: { payments: cash(999) }, code: "underpaid" },
  ])("refuses $name with $code", async ({ cart, code }) => {
    const p = await shop.product();
    await shop.db.run("INSERT INTO customers (id, name, active) VALUES (1, 'Gone', 0)");
    const full = { lines: [{ productId: p.id, qty: 1000 }], payments: cash(1000), ...cart };
    expect(await codeOf(shop.call("checkout", full))).toBe(code);
    expect(await shop.count("invoices")).toBe(0);
  });

  it("refuses a cashier any discount before looking at the cart", async () => {
    const p = await shop.product();
    const cartWith = (extra: object) => ({ lines: [{ productId: p.id, qty: -5, ...extra }], payments: [{ method: "credit", amount: 1 }] });
    expect(await codeOf(shop.call("checkout", cartWith({ discount: 1 }), shop.cashier))).toBe("forbidden");
    expect(await codeOf(shop.call("checkout", { ...cartWith({}), invoiceDiscount: 5 }, shop.cashier))).toBe("forbidden");
    // Without a discount the cashier passes the permission check and meets the credit refusal next.
    expect(await codeOf(shop.call("checkout", cartWith({}), shop.cashier))).toBe("credit_disabled");
    const sale = await shop.call("checkout", { lines: [{ productId: p.id, qty: 1000, discount: 0 }], payments: cash(1000) }, shop.cashier);
    expect(sale.cashier).toBe("Karim");
  });

  it.each([
    { name: "its third line has an invalid discount", third: { discount: 5000 }, method: "cash", code: "discount_invalid" },
    // The database refuses the method after the invoice, its lines and movements were written.
    { name: "its payment method is refused by the database", third: {}, method: "voucher", code: "SQLITE_CONSTRAINT_CHECK" },
  ])("leaves no trace when the sale fails: $name", async ({ third, method, code }) => {
    const ids = [(await shop.product({ opening_qty: 9000 })).id, (await shop.product()).id, (await shop.product()).id];
    const auditBefore = await shop.count("audit_log");
    const movementsBefore = await shop.count("stock_movements");
    const outcome = await codeOf(
      shop.call("checkout", {
        lines: ids.map((productId, i) => ({ productId, qty: 1000, ...(i === 2 ? third : {}) })),
        payments: [{ method, amount: 3000 }],
      }),
    );
    expect(outcome).toBe(code);
    expect(await shop.count("invoices")).toBe(0);
    expect(await shop.count("invoice_items")).toBe(0);
    expect(await shop.count("invoice_payments")).toBe(0);
    expect(await shop.count("stock_movements")).toBe(movementsBefore);
    expect(await shop.count("audit_log")).toBe(auditBefore);
    expect((await shop.db.get("SELECT stock_qty FROM products WHERE id = ?", [ids[0]]))!.stock_qty).toBe(9000);
    const next = await shop.call("checkout", { lines: [{ productId: ids[0], qty: 1000 }], payments: cash(1000) });
    expect(next.number).toBe("INV-20250301-000001");
  });

  it("numbers sales by business day with a counter that never resets", async () => {
    const p = await shop.product();
    await shop.db.run("INSERT INTO sequences (name, value) VALUES ('invoice', 200)");
    const sell = async (at: string) => {
      shop.now = new Date(at);
      return (await shop.call("checkout", { lines: [{ productId: p.id, qty: 1000 }], payments: cash(1000) })).number;
    };
    expect(await sell("2025-03-01T19:59:59.999Z")).toBe("INV-20250301-000201");
    expect(await sell("2025-03-01T20:00:00.000Z")).toBe("INV-20250302-000202");
    await shop.db.run("UPDATE sequences SET value = 999999 WHERE name = 'invoice'");
    expect(await sell("2025-03-02T08:00:00.000Z")).toBe("INV-20250302-1000000");
  });

  it("lists invoices newest first with a literal number search", async () => {
    const p = await shop.product();
    for (const at of ["2025-03-01T08:00:00.000Z", "2025-03-02T08:00:00.000Z", "2025-03-03T08:00:00.000Z"]) {
      shop.now = new Date(at);
      await shop.call("checkout", { lines: [{ productId: p.id, qty: 1000 }], payments: cash(1000) });
    }
    const numbers = async (filter: object) =>
      ((await shop.call("listInvoices", filter, shop.cashier)) as { number: string }[]).map((i) => i.number);
    expect(await numbers({})).toEqual(["INV-20250303-000003", "INV-20250302-000002", "INV-20250301-000001"]);
    expect(await numbers({ search: " 0302 " })).toEqual(["INV-20250302-000002"]);
    // The wildcards match only themselves; Arabic-Indic digits read as Latin ones.
    expect(await numbers({ search: "0_3%03" })).toEqual([]);
    expect(await numbers({ search: "%" })).toEqual([]);
    expect(await numbers({ search: "٠٣٠٢" })).toEqual(["INV-20250302-000002"]);
    expect(await numbers({ from: "2025-03-02T00:00:00.000Z", to: "2025-03-03T00:00:00.000Z" })).toEqual(["INV-20250302-000002"]);
    expect(await numbers({ limit: 1 })).toHaveLength(1);
    expect(await numbers({ limit: 0 })).toHaveLength(3);
  });

  it.each([
    ["checkout", "pcs", 1500, "qty_invalid"],
    ["checkout", "box", 2001, "qty_invalid"],
    ["checkout", "kg", 1500, "ok"],
    ["holdCart", "pcs", 1500, "qty_invalid"],
    ["holdCart", "kg", 1500, "ok"],
    ["createReturn", "pcs", 500, "qty_invalid"],
    ["createReturn", "kg", 500, "ok"],
  ] as const)("%s of a %s product, %i thousandths: %s", async (operation, unit, qty, code) => {
    const p = await shop.product({ unit, price_sell: 1000 });
    const line = { productId: p.id, qty };
    if (operation === "checkout") {
      expect(await codeOf(shop.call("checkout", { lines: [line], payments: cash(10_000) }))).toBe(code);
    } else if (operation === "holdCart") {
      expect(await codeOf(shop.call("holdCart", { label: "x", cart: { lines: [line], invoiceDiscount: 0, customer: null } }))).toBe(code);
    } else {
      const sale = await shop.call("checkout", { lines: [{ productId: p.id, qty: 2000 }], payments: cash(10_000) });
      expect(await codeOf(shop.call("createReturn", { originalId: sale.id, lines: [line], refundMethod: "cash" }))).toBe(code);
    }
  });

  it("lets what is left of a line sold by measure come back after its product became counted", async () => {
    const p = await shop.product({ unit: "kg", price_sell: 1000 });
    const sale = await shop.call("checkout", { lines: [{ productId: p.id, qty: 1500 }], payments: cash(10_000) });
    await shop.call("updateProduct", { id: p.id, patch: { unit: "pcs" } });
    const back = (qty: number) => shop.call("createReturn", { originalId: sale.id, lines: [{ productId: p.id, qty }], refundMethod: "cash" });
    expect(await codeOf(back(500))).toBe("qty_invalid");
    expect((await back(1500)).total).toBe(sale.total);
  });

  it.each(["listProducts", "listInvoices", "listParties"] as const)(
    "%s finds nothing for a search text too long to search, instead of failing",
    async (name) => {
      await shop.product({ name: "x".repeat(300) });
      const search = "x".repeat(100_000);
      const arg = name === "listParties" ? { kind: "customer", f: { search } } : { search };
      expect(await shop.call(name, arg)).toEqual([]);
      const justFits = "x".repeat(200);
      if (name === "listProducts") expect(await shop.call(name, { search: justFits })).toHaveLength(1);
    },
  );
});
