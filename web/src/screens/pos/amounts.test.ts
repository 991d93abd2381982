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
  it("reads change, shortfall and unreadable text", () => {
    expect(readCash("5", 4250)).toEqual({ kind: "enough", amount: 5000, change: 750 });
    expect(readCash("3.000", 4250)).toEqual({ kind: "short", missing: 1250 });
    expect(readCash("", 0)).toEqual({ kind: "enough", amount: 0, change: 0 });
    expect(readCash("4.2.5", 4250)).toEqual({ kind: "unreadable" });
    expect(readCash("-1", 0)).toEqual({ kind: "unreadable" });
  });

  it("refuses a scanned barcode typed over the amount, but takes 50.000 above the total", () => {
    expect(readCash("6281234567890", 4250)).toEqual({ kind: "too_large" });
    expect(readCash("54.250", 4250)).toEqual({ kind: "enough", amount: 54250, change: 50000 });
    expect(readCash("54.251", 4250)).toEqual({ kind: "too_large" });
  });
});
