import { describe, expect, it } from "vitest";
import {
  formatMoney,
  formatMoneyCompact,
  formatMoneyCompactWithCurrency,
  formatMoneyPlain,
  formatMoneyWithCurrency,
  formatPercent,
  formatRial,
  fromRialString,
  parseMoney,
} from "./money_text";

describe("fromRialString", () => {
  it.each([
    ["0.450", 450], ["0.45", 450], ["1,5", 1500], ["-0.5", -500], ["12", 12000], ["1,000", 1000],
    [" 7.001 ", 7001], ["-0", 0], ["0", 0], ["123456.789", 123456789],
  ])("reads %j as %s", (text, expected) => {
    expect(Object.is(fromRialString(text), expected)).toBe(true);
  });

  it.each([".5", "5.", "1 000", "1.2345", "+1", "1..2", "1.2.3", "", "-", "abc", "1e3", "١٢", "99999999999999999"])(
    "refuses %j",
    (text) => {
      expect(() => fromRialString(text)).toThrow("fromRialString: bad format " + text);
    },
  );
});

describe("parseMoney", () => {
  it("reads amounts, allows empty only when asked, and reports price_invalid", () => {
    expect(parseMoney(" 2,25 ")).toBe(2250);
    expect(parseMoney("-3")).toBe(-3000);
    expect(parseMoney("  ", true)).toBe(0);
    // A numeric text over 30 characters is refused before its digits are read.
    for (const bad of ["", "  ", "x", "1.2345", "1".repeat(31), "9".repeat(10_000_000)]) {
      expect(() => parseMoney(bad)).toThrow(expect.objectContaining({ name: "AppError", code: "price_invalid" }));
    }
    expect(() => parseMoney(5 as unknown as string)).toThrow(expect.objectContaining({ code: "price_invalid" }));
  });
});

describe("money formats", () => {
  it.each([
    [0, "0.000", "0.000"],
    [-1, "-0.001", "-0.001"],
    [-50, "-0.050", "-0.050"],
    [999, "0.999", "0.999"],
    [1234567, "1,234.567", "1234.567"],
    [1000000000, "1,000,000.000", "1000000.000"],
    [-123456789012, "-123,456,789.012", "-123456789.012"],
  ])("%s → %j / %j", (m, grouped, plain) => {
    expect(formatMoney(m)).toBe(grouped);
    expect(formatMoneyPlain(m)).toBe(plain);
  });

  it("adds the currency per language", () => {
    expect(formatMoneyWithCurrency(1234567, "ar")).toBe("1,234.567 ر.ع.");
    expect(formatMoneyWithCurrency(1234567, "en")).toBe("OMR 1,234.567");
    expect(formatRial(1234567, "ar")).toBe("1234.567 ر.ع.");
    expect(formatRial(-5, "en")).toBe("OMR -0.005");
  });

  it.each([
    [999999999, "999,999.999"],
    [1000000000, "1M"],
    [1234000000, "1.23M"],
    [2000000000, "2M"],
    [1505000000, "1.51M"],
    [1504999999, "1.5M"],
    [1995000000, "2M"],
    [-1234000000, "-1.23M"],
    [1234567000000000, "1,234,567M"],
  ])("formatMoneyCompact(%s) = %j", (m, expected) => {
    expect(formatMoneyCompact(m)).toBe(expected);
  });

  it("writes millions in Arabic with the word and the currency", () => {
    expect(formatMoneyCompact(2500000000, "ar")).toBe("2.5 مليون");
    expect(formatMoneyCompactWithCurrency(2500000000, "ar")).toBe("2.5 مليون ر.ع.");
    expect(formatMoneyCompactWithCurrency(2500000000, "en")).toBe("OMR 2.5M");
    expect(formatMoneyCompactWithCurrency(1500, "en")).toBe("OMR 1.500");
  });

  it.each([
    [500, "5%"], [250, "2.50%"], [5, "0.05%"], [0, "0%"], [10000, "100%"], [1234, "12.34%"], [-250, "-2.50%"],
  ])("formatPercent(%s) = %j", (bp, expected) => {
    expect(formatPercent(bp)).toBe(expected);
  });

  it("refuses non-integer money as a programming error", () => {
    expect(() => formatMoney(1.5)).toThrow("baisa(): expected integer, got 1.5");
  });
});
