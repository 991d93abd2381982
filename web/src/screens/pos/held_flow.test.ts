// Recalling a held cart against the real core, with a hold that can fail.
import { beforeEach, describe, expect, it } from "vitest";
import { AppError } from "../../core/base";
import { makeApi, type Api } from "../../api";
import { codeOf, openShop, type Shop } from "../../testing/shop";
import { addProduct, EMPTY_CART, type Cart } from "./cart";
import { recallHeld } from "./held_flow";

let shop: Shop;
let current: Cart;
let heldId: number;

beforeEach(async () => {
  shop = await openShop();
  const tea = await shop.product({ name: "Tea", price_sell: 1000 });
  const soap = await shop.product({ name: "Soap", price_sell: 2000 });
  current = addProduct(EMPTY_CART, tea as never);
  heldId = await shop.call("holdCart", { label: "red shirt", cart: addProduct(EMPTY_CART, soap as never) }, shop.cashier);
});

/** The cashier's api whose holds under `failing` are refused. */
function api(failing?: string): Api {
  const real = makeApi(shop.db, shop.cashier, shop.clock);
  return new Proxy(real, {
    get: (target, name: string) =>
      name === "holdCart"
        ? async (arg: { label: string }) => {
            if (arg.label === failing) throw new AppError("invalid");
            return target.holdCart(arg as never);
          }
        : (target as unknown as Record<string, unknown>)[name],
  });
}

const held = () => shop.all<{ label: string; payload: string }>("SELECT label, payload FROM held_carts ORDER BY id");

describe("recalling a held cart", () => {
  it("takes it and parks the cart in progress under the given label", async () => {
    const taken = await recallHeld(api(), { id: heldId, label: "red shirt" }, current, "Cart 14:05");
    expect(taken.lines.map((l) => l.name)).toEqual(["Soap"]);
    expect((await held()).map((h) => [h.label, JSON.parse(h.payload).lines[0].name])).toEqual([["Cart 14:05", "Tea"]]);
  });

  it("puts the taken cart back under its label when parking fails", async () => {
    expect(await codeOf(recallHeld(api("Cart 14:05"), { id: heldId, label: "red shirt" }, current, "Cart 14:05"))).toBe("invalid");
    expect((await held()).map((h) => [h.label, JSON.parse(h.payload).lines[0].name])).toEqual([["red shirt", "Soap"]]);
  });

  it("parks nothing when the cart in progress is empty, and takes a cart only once", async () => {
    await recallHeld(api(), { id: heldId, label: "red shirt" }, EMPTY_CART, "Cart 14:05");
    expect(await held()).toEqual([]);
    expect(await codeOf(recallHeld(api(), { id: heldId, label: "red shirt" }, current, "Cart 14:06"))).toBe("not_found");
    expect(await held()).toEqual([]);
  });
});
