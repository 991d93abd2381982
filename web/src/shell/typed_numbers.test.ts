import { describe, expect, it } from "vitest";
import { readTypedMoney, readTypedQty } from "./typed_numbers";

const code = (fn: () => unknown) => {
  try {
    fn();
    return "ok";
  } catch (err) {
    return (err as { code?: string }).code;
  }
};

describe("typed amounts and quantities", () => {
  it.each([
    ["6291100200014", "barcode_typed", "barcode_typed"],
    [" 123456 ", "barcode_typed", "barcode_typed"],
    ["12345", "ok", "ok"],
    ["123456.000", "ok", "ok"],
    ["50", "ok", "ok"],
    ["1.5", "ok", "qty_invalid"],
    ["abc123456", "price_invalid", "qty_invalid"],
  ])("%j reads as money: %s, as a quantity in pcs: %s", (text, money, qty) => {
    expect(code(() => readTypedMoney(text))).toBe(money);
    expect(code(() => readTypedQty(text, "pcs"))).toBe(qty);
  });
});
