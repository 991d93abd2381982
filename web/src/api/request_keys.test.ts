import { beforeEach, describe, expect, it } from "vitest";
import { REQUEST_KEY_KEEP_MS } from "../core/ops";
import { codeOf, openShop, type Shop } from "../testing/shop";
import { CONTRACT, type OpName } from "./contract";
import { newRequestKey, takesRequestKey } from "./request_key";

let shop: Shop;
let productId: number;

beforeEach(async () => {
  shop = await openShop();
  productId = await shop.addProduct({ price_sell: 1000, stock_qty: 100_000 });
});

const sale = () => ({ lines: [{ productId, qty: 1000 }], payments: [{ method: "cash", amount: 1000 }] });

async function soldInvoice(): Promise<number> {
  return (await shop.call("checkout", sale())).id;
}

/** Every creating operation with an argument that succeeds in a fresh shop. */
const CASES: Record<string, () => Promise<Record<string, unknown>>> = {
  createProduct: async () => ({ name: "Tea", price_sell: 500 }),
  setCountedStock: async () => ({ id: productId, counted: 5000 }),
  adjustStock: async () => ({ productId, delta: 2000, reason: "adjustment", note: "found" }),
  saveCategory: async () => ({ name: "Drinks" }),
  saveParty: async () => ({ kind: "customer", input: { name: "Ali" } }),
  checkout: async () => sale(),
  createReturn: async () => ({ originalId: await soldInvoice(), lines: [{ productId, qty: 1000 }], refundMethod: "cash" }),
  voidInvoice: async () => ({ id: await soldInvoice(), reason: "rang twice" }),
  holdCart: async () => ({ label: "Table 4", cart: { lines: [{ productId, qty: 1000 }] } }),
  createPurchase: async () => ({ supplierId: null, lines: [{ productId, qty: 1000, unitCost: 500 }], paid: 500 }),
  addExpense: async () => ({ category: "Rent", amount: 1000, notes: null }),
  createUser: async () => ({ username: "sara", display_name: "Sara", password: "password1", role: "cashier" }),
  drawerMove: async () => {
    await shop.call("openShift", 5000);
    return { direction: "out", amount: 700, reason: "Taxi", expenseCategory: "transport" };
  },
};

/** The row count of every stored table: what a repeat must leave as it is. */
async function tableCounts(): Promise<Record<string, number>> {
  const tables = await shop.all<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
  );
  const counts: Record<string, number> = {};
  for (const { name } of tables) counts[name] = await shop.count(name);
  return counts;
}

const call = (name: string, arg: unknown, actor = shop.manager) => shop.call(name as OpName, arg, actor);

describe("request keys", () => {
  it("are taken by exactly the operations of the table below", () => {
    const keyed = Object.keys(CONTRACT).filter(takesRequestKey).sort();
    expect(keyed).toEqual(Object.keys(CASES).sort());
  });

  it.each(Object.keys(CASES))("%s called twice with one key creates once and answers the first result", async (name) => {
    const arg = await CASES[name]();
    const requestKey = newRequestKey();
    const first = await call(name, { ...arg, requestKey });
    const counts = await tableCounts();
    const changes = shop.db.changeCount;
    // The same request again, as a device sends it after a lost answer: through JSON, keys in another order.
    const again = JSON.parse(JSON.stringify({ requestKey, ...arg }));
    expect(await call(name, again)).toEqual(first);
    expect(await tableCounts()).toEqual(counts);
    expect(shop.db.changeCount).toBe(changes);
  });

  it("refuses a known key with another argument, another operation or another user, and changes nothing", async () => {
    const requestKey = newRequestKey();
    await call("checkout", { ...sale(), requestKey });
    const counts = await tableCounts();
    const twoItems = { ...sale(), lines: [{ productId, qty: 2000 }], payments: [{ method: "cash", amount: 2000 }] };
    expect(await codeOf(call("checkout", { ...twoItems, requestKey }))).toBe("invalid");
    expect(await codeOf(call("checkout", { ...sale(), notes: "x", requestKey }))).toBe("invalid");
    expect(await codeOf(call("addExpense", { category: "Rent", amount: 1000, requestKey }))).toBe("invalid");
    expect(await codeOf(call("checkout", { ...sale(), requestKey }, shop.cashier))).toBe("invalid");
    expect(await tableCounts()).toEqual(counts);
  });

  it("leave a call without a key as it was, and refuse a key that is no random id", async () => {
    await call("checkout", sale());
    await call("checkout", { ...sale(), requestKey: null });
    expect(await shop.count("invoices")).toBe(2);
    for (const requestKey of ["", "short", 42, "x".repeat(65), "not a key with spaces", { id: 1 }]) {
      expect([requestKey, await codeOf(call("checkout", { ...sale(), requestKey }))]).toEqual([requestKey, "invalid"]);
    }
    expect(await shop.count("invoices")).toBe(2);
    expect(await shop.count("request_keys")).toBe(0);
  });

  it("keep no key for a call that failed, so its retry runs", async () => {
    const requestKey = newRequestKey();
    const short = { ...sale(), payments: [{ method: "cash", amount: 999 }], requestKey };
    expect(await codeOf(call("checkout", short))).toBe("underpaid");
    expect(await shop.count("request_keys")).toBe(0);
    await call("checkout", { ...sale(), requestKey });
    expect(await shop.count("invoices")).toBe(1);
  });

  it("answer a repeat for at least a day; older keys are pruned as new ones come", async () => {
    const old = newRequestKey();
    const first = await call("checkout", { ...sale(), requestKey: old });
    shop.now = new Date(shop.now.getTime() + 24 * 60 * 60_000);
    expect(await call("checkout", { ...sale(), requestKey: old })).toEqual(first);
    await call("addExpense", { category: "Rent", amount: 1000, requestKey: newRequestKey() });
    expect(await shop.count("request_keys")).toBe(2);
    // The first key is now older than the time keys are kept, the second just as old.
    shop.now = new Date(shop.now.getTime() + REQUEST_KEY_KEEP_MS - 24 * 60 * 60_000);
    await call("addExpense", { category: "Rent", amount: 1000, requestKey: newRequestKey() });
    expect(await shop.count("request_keys")).toBe(3);
    shop.now = new Date(shop.now.getTime() + 1);
    await call("addExpense", { category: "Rent", amount: 1000, requestKey: newRequestKey() });
    expect(await shop.count("request_keys", `request_key = '${old}'`)).toBe(0);
    expect(await shop.count("request_keys")).toBe(3);
  });

  it("answer a repeat from the first result, also after the document changed", async () => {
    const requestKey = newRequestKey();
    const first = await shop.call("checkout", { ...sale(), requestKey });
    await call("voidInvoice", { id: first.id, reason: "rang twice" });
    expect(await call("checkout", { ...sale(), requestKey })).toMatchObject({ id: first.id, status: "completed" });
    expect(await shop.count("invoices")).toBe(1);
  });
});
