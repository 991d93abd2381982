import { describe, expect, it } from "vitest";
import { openDatabase } from "../db";
import { baisa, lineAmount, lineAmountSql, roundHalfAway, splitProportional, vatAmount } from "./money";

describe("baisa", () => {
  it("returns integers and refuses everything else with its message", () => {
    expect(baisa(-42)).toBe(-42);
    for (const bad of [1.5, NaN, Infinity, "5", null]) {
      expect(() => baisa(bad)).toThrow("baisa(): expected integer, got " + String(bad));
    }
  });
});

describe("roundHalfAway", () => {
  it.each([
    [0.5, 1], [1.5, 2], [2.5, 3], [-0.5, -1], [-2.5, -3], [2.4999, 2], [-2.4999, -2],
    [0.49999999999999994, 0], [-0.3, 0], [7, 7],
  ])("roundHalfAway(%s) = %s", (x, expected) => {
    expect(Object.is(roundHalfAway(x), expected)).toBe(true);
  });
});

describe("vatAmount", () => {
  it.each([
    [1000, 500, 50], [9, 500, 0], [10, 500, 1], [-10, 500, -1], [-9, 500, 0], [0, 500, 0],
    [30, 500, 2], [12345, 0, 0], [1, 10000, 1],
    // beyond 2^53 for net × rate: still exact
    [9_007_199_254_740_991, 500, 450_359_962_737_050],
  ])("vatAmount(%s, %s) = %s", (net, rate, expected) => {
    expect(Object.is(vatAmount(net, rate), expected)).toBe(true);
  });

  it.each([-1, 2.5, NaN])("refuses the rate %s", (rate) => {
    expect(() => vatAmount(1000, rate)).toThrow("vatAmount: rate must be non-negative integer basis points");
  });
});

describe("splitProportional", () => {
  it.each([
    [10, [1, 1, 1], [4, 3, 3]],
    [100, [0, 300, 700], [0, 30, 70]],
    [1, [2, 2], [1, 0]],
    [2, [1, 1, 1], [1, 1, 0]],
    [5, [3, 1, 1], [3, 1, 1]],
    [7, [1, 2, 1], [2, 3, 2]],
    [0, [5, 5], [0, 0]],
    [9, [0, 0], [0, 0]],
    [9, [], []],
  ])("splitProportional(%s, %j) = %j", (amount, weights, expected) => {
    expect(splitProportional(amount, weights)).toEqual(expected);
  });

  it("stays exact when amount × weight passes 2^53", () => {
    const amount = 900_000_000_000_007;
    const weights = [3_000_000_001, 7_000_000_003, 1];
    const shares = splitProportional(amount, weights);
    expect(shares.reduce((a, b) => a + b, 0)).toBe(amount);
    const total = 10_000_000_005n;
    const exact = weights.map((w) => (BigInt(amount) * BigInt(w)) / total);
    shares.forEach((s, i) => expect(BigInt(s) - exact[i]).toBeGreaterThanOrEqual(0n));
    shares.forEach((s, i) => expect(BigInt(s) - exact[i]).toBeLessThanOrEqual(1n));
    // worked out by hand: the leftover 2 goes to the two largest remainders (indexes 2, then 1)
    expect(shares).toEqual([269_999_999_955_002, 629_999_999_955_005, 90_000]);
  });

  it.each([[-1, [1]], [1.5, [1]], [10, [1, -1]], [10, [0.5]]])("refuses %s over %j", (amount, weights) => {
    expect(() => splitProportional(amount, weights)).toThrow();
  });
});

describe("lineAmount", () => {
  it.each([
    [500, 1001, 501],
    [1000, 6498, 6498],
    [1499, 1, 1],
    [2000, 1250, 2500],
    [1500, 333, 500],
    [1, -500, -1],
    [3, -501, -2],
    [1, -499, 0],
    [7, 0, 0],
    [3_000_000_000, 3_000_001, 9_000_003_000_000], // past 2^53
  ])("qty %d at %d baisa is %d, as its SQL form computes it", async (qty, unitPrice, expected) => {
    expect(lineAmount(qty, unitPrice)).toBe(expected);
    const db = await openDatabase();
    const row = await db.get<{ v: number }>(`SELECT ${lineAmountSql("CAST(? AS INTEGER) * CAST(? AS INTEGER)")} AS v`, [
      qty, unitPrice, qty, unitPrice, qty, unitPrice,
    ]);
    expect(row?.v).toBe(expected);
    await db.close();
  });
});
