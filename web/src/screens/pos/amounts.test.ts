import { describe, expect, it } from "vitest";
import { percentDiscount, quickAmounts, readCash } from "./amounts";

describe("quick cash amounts", () => {
  it.each([
    [4250, [4250, 5000, 10000, 20000]],
    [60000, [60000]],
    [5000, [5000, 10000, 20000, 50000]],
    [19999, [19999, 20000, 50000]],
  ])("for %i baisa", (total, expected) => {
    expect(quickAmounts(total)).toEqual(expected);
  });
});

describe("invoice discount in percent", () => {
  it.each([
    [1005, "10", 101], // 100.5 rounds up
    [1005, "10,0", 101],
    [2000, "12.5", 250],
    [999, "0", 0],
    [999, "100", 999],
    [3, "33.33", 1],
  ])("%i baisa at %s%% is %i", (base, text, expected) => {
    expect(percentDiscount(base, text)).toBe(expected);
  });

  it.each(["101", "-5", "", "abc", "1e2", "5%"])("refuses %j", (text) => {
    expect(() => percentDiscount(1000, text)).toThrow(expect.objectContaining({ code: "discount_invalid" }));
  });
});

describe("the cash field", () => {
  it.each<[string, number, ReturnType<typeof readCash>]>([
    ["5", 4250, { kind: "enough", amount: 5000, change: 750 }],
    ["3.000", 4250, { kind: "short", amount: 3000, missing: 1250 }],
    ["", 0, { kind: "enough", amount: 0, change: 0 }],
    ["4.2.5", 4250, { kind: "unreadable" }],
    ["-1", 0, { kind: "unreadable" }],
    // Two 50-rial notes for 45.000: change above the largest note is taken (the screen asks first).
    ["100", 45000, { kind: "enough", amount: 100000, change: 55000 }],
    ["6281234567890", 4250, { kind: "barcode" }],
    ["123456.000", 4250, { kind: "enough", amount: 123456000, change: 123451750 }],
  ])("%j against %i", (text, due, reading) => {
    expect(readCash(text, due)).toEqual(reading);
  });
});
