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
    const sender = new SaleSender();
    const invoice = await sender.send(lossyApi({ after: ["checkout"] }, code), cart, cash);
    expect(invoice).toMatchObject({ total: 2500, change_given: 2500, kind: "sale" });
    expect(await shop.count("invoices")).toBe(1);
  });

  it("keeps the failure when nothing was recorded, and a later try sells once", async () => {
    const sender = new SaleSender();
    expect(await codeOf(sender.send(lossyApi({ before: ["checkout"] }), cart, cash))).toBe("network");
    expect(await shop.count("invoices")).toBe(0);
    await sender.send(lossyApi({}), cart, cash);
    expect(await shop.count("invoices")).toBe(1);
  });

  it("sends the same request with its key on the next press when every answer was lost, and shows the one sale", async () => {
    const sender = new SaleSender();
    // Recorded, then the answer lost, and the try at once lost too.
    const first = lossyApi({ after: ["checkout"] });
    let calls = 0;
    const lossy = new Proxy(first, {
      get: (target, name: string) => {
        const op = (target as unknown as Record<string, (arg?: unknown) => Promise<unknown>>)[name];
        return (arg?: unknown) => (name === "checkout" && calls++ > 0 ? Promise.reject(new AppError("network")) : op(arg));
      },
    });
    expect(await codeOf(sender.send(lossy, cart, cash))).toBe("network");
    const again = await sender.send(lossyApi({}), cart, cash);
    expect(again).toMatchObject({ total: 2500, kind: "sale" });
    expect(await shop.count("invoices")).toBe(1);
  });

  it("sells two equal sales of one cashier twice, and a cart changed after a lost answer as a sale of its own", async () => {
    const sender = new SaleSender();
    const a = await sender.send(lossyApi({}), cart, cash);
    const b = await sender.send(lossyApi({}), cart, cash);
    expect(a.number).not.toBe(b.number);
    expect(await codeOf(sender.send(lossyApi({ before: ["checkout"] }), cart, cash))).toBe("network");
    const changed = { ...cart, lines: cart.lines.map((l) => ({ ...l, qty: 2000 })) };
    expect((await sender.send(lossyApi({}), changed, cash)).total).toBe(5000);
    expect(await shop.count("invoices")).toBe(3);
  });

  it("passes any other refusal through and records nothing", async () => {
    const sender = new SaleSender();
    expect(await codeOf(sender.send(lossyApi({}), cart, [{ method: "cash", amount: 1000 }]))).toBe("underpaid");
    expect(await shop.count("invoices")).toBe(0);
  });
});
