import { describe, expect, it } from "vitest";
import { AppError } from "../../core/base";
import { readLines, withProduct, type LineProduct, type PurchaseLine } from "./purchase_lines";

const product = (id: number, unit = "pcs"): LineProduct => ({ id, name: `P${id}`, name_ar: null, unit, price_cost: 375 });
const line = (qty: string, cost: string, p = product(1)): PurchaseLine => ({ product: p, qty, cost, expiry: "" });

describe("purchase lines", () => {
  it.each([
    [[line("2", "0.375")], 750],
    [[line("2", "0.375"), line("1.5", "1.001", product(2, "kg"))], 750 + 1502],
    [[line("3", "")], 0],
  ])("lines %# come to %i", (lines, total) => {
    const read = readLines(lines);
    expect(read.error).toBeUndefined();
    expect(read.total).toBe(total);
    expect(read.lines).toHaveLength(lines.length);
  });

  it.each([
    ["cost abc", line("2", "abc"), "price_invalid"],
    ["half a piece", line("0.5", "1"), "qty_invalid"],
    ["no quantity", line("", "1"), "qty_invalid"],
    ["a barcode scanned into the quantity", line("6291234567890", "1"), "barcode_typed"],
  ])("%s blocks saving with its error", (_name, bad, code) => {
    const read = readLines([line("2", "0.375", product(2)), bad]);
    expect(read.lines).toBeUndefined();
    expect((read.error as AppError).code).toBe(code);
    expect(read.total).toBe(750);
  });

  it("picking the same product twice leaves one line", () => {
    const once = withProduct([], product(7), "0.375");
    const twice = withProduct(once, product(7), "0.375");
    expect(twice).toHaveLength(1);
    expect(twice[0]).toMatchObject({ qty: "1", cost: "0.375", expiry: "" });
  });
});
