// The sale sender against the real core, with a LAN that loses answers.
import { beforeEach, describe, expect, it } from "vitest";
import { AppError } from "../../core/base";
import { makeApi, type Api } from "../../api";
import { codeOf, openShop, type Shop } from "../../testing/shop";
import { addProduct, EMPTY_CART, type Cart } from "./cart";
import { SaleSender } from "./checkout_flow";

let shop: Shop;
let cart: Cart;

beforeEach(async () => {
  shop = await openShop();
  const product = await shop.product({ name: "Tea", price_sell: 2500, vat_rate: 0, opening_qty: 10000 });
  cart = addProduct(EMPTY_CART, product as never);
});

/** The cashier's api on a LAN whose answers to the named operations are lost (after they ran, or before). */
function lossyApi(lose: { after?: string[]; before?: string[] }, code = "network"): Api {
  const api = makeApi(shop.db, shop.cashier, () => shop.now);
  return new Proxy(api, {
    get(target, name: string) {
      const op = (target as unknown as Record<string, (arg?: unknown) => Promise<unknown>>)[name];
      return async (arg?: unknown) => {
        if (lose.before?.includes(name)) throw new AppError(code);
        const result = await op(arg);
        if (lose.after?.includes(name)) {
          lose.after = lose.after.filter((n) => n !== name);
          throw new AppError(code);
        }
        return result;
      };
    },
  });
}

const cash = [{ method: "cash" as const, amount: 5000 }];

describe("sending a sale", () => {
  it.each(["network", "lan_busy"])("shows the recorded sale when the answer was lost (%s), and sells once", async (code) => {
    const sender = new SaleSender(shop.cashier.id, () => shop.now);
    const invoice = await sender.send(lossyApi({ after: ["checkout"] }, code), cart, cash, 2500);
    expect(invoice).toMatchObject({ total: 2500, change_given: 2500, kind: "sale" });
    expect(await shop.count("invoices")).toBe(1);
  });

  it("keeps the failure when nothing was recorded, and a later try sells once", async () => {
    const sender = new SaleSender(shop.cashier.id, () => shop.now);
    expect(await codeOf(sender.send(lossyApi({ before: ["checkout"] }), cart, cash, 2500))).toBe("network");
    expect(await shop.count("invoices")).toBe(0);
    await sender.send(lossyApi({}), cart, cash, 2500);
    expect(await shop.count("invoices")).toBe(1);
  });

  it("looks again before sending when the look-up itself was unreachable", async () => {
    const sender = new SaleSender(shop.cashier.id, () => shop.now);
    const lossy = lossyApi({ after: ["checkout"], before: ["listInvoices"] });
    expect(await codeOf(sender.send(lossy, cart, cash, 2500))).toBe("network");
    const again = await sender.send(lossyApi({}), cart, cash, 2500);
    expect(again.total).toBe(2500);
    expect(await shop.count("invoices")).toBe(1);
  });

  it("never takes a sale already shown, another cashier's or another total for the lost one", async () => {
    const sender = new SaleSender(shop.cashier.id, () => shop.now);
    await sender.send(lossyApi({}), cart, cash, 2500); // shown by this till
    const manager = makeApi(shop.db, shop.manager, () => shop.now);
    await manager.checkout({ lines: [{ productId: cart.lines[0].productId, qty: 1000, discount: 0 }], payments: cash });
    expect(await codeOf(sender.send(lossyApi({ before: ["checkout"] }), cart, cash, 2500))).toBe("network");
    expect(await shop.count("invoices")).toBe(2);
  });

  it("passes any other refusal through and records nothing", async () => {
    const sender = new SaleSender(shop.cashier.id, () => shop.now);
    expect(await codeOf(sender.send(lossyApi({}), cart, [{ method: "cash", amount: 1000 }], 2500))).toBe("underpaid");
    expect(await shop.count("invoices")).toBe(0);
  });
});
