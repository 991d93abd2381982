import { beforeAll, describe, expect, it } from "vitest";
import { DEFAULT_SCALE_FORMATS, makeScaleCode, withCheckDigit, type ScaleFormat } from "../../core/codes";
import { codeOf, openShop, type Shop } from "../../testing/shop";

const [WEIGHT, PRICE] = DEFAULT_SCALE_FORMATS;
/** A shop's own third format: 5-digit item, a verifier digit, 4-digit price. */
const CHECKED: ScaleFormat = { prefix: "23", itemDigits: 5, kind: "price", valueDigits: 4, priceCheck: true };
/** The code with its last digit changed: a misread. */
const misread = (code: string) => code.slice(0, 12) + String((Number(code[12]) + 1) % 10);
/** The code with another verifier digit, its EAN check digit made right again. */
const wrongVerifier = (code: string) => withCheckDigit(code.slice(0, 7) + String((Number(code[7]) + 1) % 10) + code.slice(8, 12));

let shop: Shop;
const ids: Record<string, number> = {};

beforeAll(async () => {
  shop = await openShop();
  await shop.call("saveSettings", { scale_formats: [WEIGHT, PRICE, CHECKED] });
  const make = async (key: string, input: Record<string, unknown>) => {
    ids[key] = (await shop.product({ name: key, ...input })).id;
  };
  await make("lamb", { unit: "kg", price_sell: 4500, scale_code: "42" });
  await make("sweets", { unit: "kg", price_sell: 1200, vat_rate: 500, scale_code: "7" });
  await make("zaatar", { unit: "g", price_sell: 3, scale_code: "00123" });
  await make("soap", { unit: "pcs", price_sell: 500, scale_code: "9" });
  await make("old", { unit: "kg", price_sell: 100, scale_code: "55" });
  await shop.call("setProductActive", { id: ids.old, active: false });
  // A product whose own barcode happens to read as a weight label of item 42.
  await make("boxed", { unit: "pcs", price_sell: 2000, barcode: makeScaleCode(WEIGHT, "42", 999) });
});

describe("reading a scanned code", () => {
  const read = (code: string) => shop.call("readCode", code);

  it.each<[string, string, { product: string; kind?: string; qty?: number; discount?: number } | null | string]>([
    ["a weight label: 0.750 kg of lamb", makeScaleCode(WEIGHT, "42", 750), { product: "lamb", kind: "weight", qty: 750, discount: 0 }],
    // Its scale code was typed "00123"; the label prints "00123" as well.
    ["a weight label of a product sold by the gram", makeScaleCode(WEIGHT, "123", 250), { product: "zaatar", kind: "weight", qty: 250_000, discount: 0 }],
    ["a price label: what 0.935 buys, VAT included", makeScaleCode(PRICE, "7", 935), { product: "sweets", kind: "price", qty: 743, discount: 2 }],
    ["a price label with its verifier digit", makeScaleCode(CHECKED, "7", 1260), { product: "sweets", kind: "price", qty: 1000, discount: 0 }],
    ["a wrong EAN check digit", misread(makeScaleCode(WEIGHT, "42", 750)), "scale_check_digit"],
    ["a wrong verifier digit", wrongVerifier(makeScaleCode(CHECKED, "7", 1260)), "scale_value_check"],
    ["an item no product has", makeScaleCode(WEIGHT, "31337", 750), "scale_unknown_item"],
    ["the item of an inactive product", makeScaleCode(WEIGHT, "55", 750), "scale_unknown_item"],
    ["a weight of zero", makeScaleCode(WEIGHT, "42", 0), "scale_zero"],
    ["a price of zero", makeScaleCode(PRICE, "7", 0), "scale_zero"],
    ["a weight label of a product counted in pieces", makeScaleCode(WEIGHT, "9", 750), "scale_not_by_weight"],
    ["a product's own barcode that a format would claim", makeScaleCode(WEIGHT, "42", 999), { product: "boxed" }],
    ["a code no format claims and no product has", "6291041500213", null],
  ])("%s", async (_, code, expected) => {
    if (typeof expected === "string") return expect(await codeOf(read(code))).toBe(expected);
    const found = await read(code);
    if (expected === null) return expect(found).toBeNull();
    expect(found!.product.id).toBe(ids[expected.product]);
    if (expected.kind === undefined) return expect(found!.label).toBeUndefined();
    expect(found!.label).toMatchObject({ code, kind: expected.kind, qty: expected.qty, ...(expected.discount === undefined ? {} : { discount: expected.discount }) });
  });
});

describe("selling a price label", () => {
  const label = makeScaleCode(PRICE, "7", 935);
  const sell = (line: Record<string, unknown>, actor = shop.cashier) =>
    shop.call("checkout", { lines: [{ productId: ids.sweets, ...line }], payments: [{ method: "cash", amount: 5000 }] }, actor);

  it("charges exactly the printed price, by a cashier without the discount right", async () => {
    const sale = await sell({ qty: 743, discount: 2, label });
    expect(sale.total).toBe(935);
    expect(sale.items[0]).toMatchObject({ qty: 743, unit_price: 1200, discount: 2 });
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["a discount beyond the label's", { qty: 743, discount: 50, label }, "scale_label_changed"],
    ["another quantity", { qty: 800, discount: 2, label }, "scale_label_changed"],
    ["another product's label", { qty: 743, discount: 2, label: makeScaleCode(PRICE, "42", 935) }, "scale_label_invalid"],
    ["a weight label", { qty: 750, discount: 2, label: makeScaleCode(WEIGHT, "7", 750) }, "scale_label_invalid"],
    ["a code that is no label", { qty: 743, discount: 2, label: "6291041500213" }, "scale_label_invalid"],
    ["a discount without a label", { qty: 743, discount: 2 }, "forbidden"],
  ])("refuses %s", async (_, line, code) => {
    const before = await shop.count("invoices");
    expect(await codeOf(sell(line))).toBe(code);
    expect(await shop.count("invoices")).toBe(before);
  });

  it("refuses a label line priced before the product's price changed", async () => {
    await shop.call("updateProduct", { id: ids.sweets, patch: { price_sell: 1300 } });
    expect(await codeOf(sell({ qty: 743, discount: 2, label }))).toBe("scale_label_changed");
    const now = await shop.call("readCode", label);
    expect((await sell({ qty: now!.label!.qty, discount: now!.label!.discount, label })).total).toBe(935);
    await shop.call("updateProduct", { id: ids.sweets, patch: { price_sell: 1200 } });
  });
});

describe("a product's scale code", () => {
  it.each<[string, unknown, string]>([
    ["leading zeros dropped", "000314", "ok:314"],
    ["letters", "31a", "scale_code_invalid"],
    ["eleven digits", "12345678901", "scale_code_invalid"],
    ["one another product has", "0042", "scale_code_taken"],
  ])("%s", async (_, scale_code, outcome) => {
    const made = shop.product({ unit: "kg", scale_code });
    const code = await codeOf(made);
    if (!outcome.startsWith("ok")) return expect(code).toBe(outcome);
    expect((await made).scale_code).toBe(outcome.slice(3));
  });

  it("is removed with an empty text and free again", async () => {
    const { id } = await shop.product({ unit: "kg", scale_code: "777" });
    expect((await shop.call("updateProduct", { id, patch: { scale_code: "" } })).scale_code).toBeNull();
    expect((await shop.product({ unit: "kg", scale_code: "777" })).scale_code).toBe("777");
  });
});
