import { describe, expect, it } from "vitest";
import { MEASURED_UNITS, UNITS, formatQty, parseQty, parseSignedQty } from "./quantity";

describe("units", () => {
  it("lists the units in order and which are measured", () => {
    expect(UNITS).toEqual(["pcs", "kg", "g", "l", "ml", "m", "box", "pack", "service"]);
    expect(MEASURED_UNITS).toEqual(["kg", "g", "l", "ml", "m"]);
  });
});

describe("formatQty", () => {
  it.each([
    [3000, "3"], [-2000, "-2"], [1250, "1.25"], [500, "0.5"], [1001, "1.001"], [1, "0.001"], [1100, "1.1"],
    [0, "0"], [-1250, "-1.25"], [-1, "-0.001"],
  ])("formatQty(%s) = %j", (q, expected) => {
    expect(formatQty(q)).toBe(expected);
  });
});

describe("parseQty", () => {
  it.each([
    ["2", "pcs", 2000],
    ["2", undefined, 2000],
    ["0.25", "kg", 250],
    ["1.25", "kg", 1250],
    ["1,5", "kg", 1500],
    [" 3 ", "box", 3000],
    ["0.0004", "kg", 0],
    ["0.0005", "kg", 1],
    ["1.0005", "g", 1001],
    ["4.0005", "kg", 4001],
    ["1.00049999", "kg", 1000],
    ["2.00050001", "kg", 2001],
    ["9007199254740.991", "kg", 9007199254740991],
    ["1.005", "l", 1005],
    [".5", "kg", 500],
    ["2.000", "pcs", 2000],
  ])("reads %j %s as %s", (text, unit, expected) => {
    expect(parseQty(text, unit)).toBe(expected);
  });

  it.each([
    ["2.5", "box"], ["1.5", "pcs"], ["0", "kg"], ["", "kg"], ["-1", "kg"], ["abc", "pcs"], ["1e3", "pcs"],
    ["0x10", "pcs"], ["Infinity", "kg"], ["1,5,0", "kg"], ["1 5", "pcs"], ["0.5", "service"], [".", "kg"],
    ["9007199254740.992", "kg"], ["-0.0004", "kg"],
  ])("refuses %j %s with qty_invalid", (text, unit) => {
    expect(() => parseQty(text, unit)).toThrow(expect.objectContaining({ name: "AppError", code: "qty_invalid" }));
  });
});

describe("parseQty reads plain decimals only", () => {
  // A comma is the decimal point, so a thousands separator never passes for one.
  it.each(["1e3", "1E3", "0x10", "0b1", "1,000.5", "1.000,5", "1 000", "1'000", "1_000", "١٢", "2kg", "--1", "1.2.3", "0.".padEnd(31, "0") + "1"])("refuses %j", (text) => {
    expect(() => parseQty(text, "kg")).toThrow(expect.objectContaining({ code: "qty_invalid" }));
    expect(() => parseSignedQty(text)).toThrow(expect.objectContaining({ code: "qty_invalid" }));
  });
});

it("refuses a numeric text of ten million digits at once", () => {
  const digits = "7".repeat(10_000_000);
  expect(() => parseQty(digits, "kg")).toThrow(expect.objectContaining({ code: "qty_invalid" }));
  expect(() => parseSignedQty(digits)).toThrow(expect.objectContaining({ code: "qty_invalid" }));
});

describe("parseSignedQty", () => {
  it.each([["-2", -2000], ["1,25", 1250], ["+3", 3000], ["-0.25", -250]] as const)("reads %j as %s", (text, expected) => {
    expect(parseSignedQty(text)).toBe(expected);
  });

  it("rounds halves toward positive infinity", () => {
    expect(parseSignedQty("-1.0005")).toBe(-1000);
    expect(parseSignedQty("1.0005")).toBe(1001);
    expect(parseSignedQty("4.0005")).toBe(4001);
    expect(parseSignedQty("-4.0005")).toBe(-4000);
    expect(parseSignedQty("-4.00051")).toBe(-4001);
  });

  it.each(["0", "-0", "", "x", "0.0001", "-0.0005", ".", "-", "9007199254740.992"])("refuses %j", (text) => {
    expect(() => parseSignedQty(text)).toThrow(expect.objectContaining({ code: "qty_invalid" }));
  });
});
