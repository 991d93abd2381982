import { describe, expect, it } from "vitest";
import { lineAmount, vatAmount } from "../units";
import {
  DEFAULT_SCALE_FORMATS,
  gs1CheckDigit,
  hasValidCheckDigit,
  instoreCode,
  instorePrefixProblem,
  makeScaleCode,
  priceCheckDigit,
  priceLabelLine,
  readScaleCode,
  scaleFormatsProblem,
  type ScaleFormat,
} from ".";

describe("GS1 check digits", () => {
  it.each([
    ["4006381333931", true],
    ["4006381333932", false],
    ["036000291452", true], // UPC-A
    ["96385074", true], // EAN-8
    ["96385075", false],
    ["6291041500213", true],
    ["629104150021", false], // 12 digits read as UPC-A: its own check fails
    ["62910415002a", false],
  ])("%s is %s", (code, valid) => {
    expect(hasValidCheckDigit(code)).toBe(valid);
  });

  it("completes a body", () => expect(gs1CheckDigit("629104150021")).toBe(3));

  // The worked examples of the GS1 General Specifications.
  it.each([
    ["2875", 9],
    ["14685", 6],
    ["0000", 0],
    ["00000", 0],
  ])("the verifier digit of %s is %i", (value, digit) => {
    expect(priceCheckDigit(value)).toBe(digit);
  });
});

describe("scale formats", () => {
  const format = (f: Partial<ScaleFormat>): ScaleFormat => ({ prefix: "21", itemDigits: 5, kind: "weight", valueDigits: 5, priceCheck: false, ...f });

  it.each<[string, unknown, string | undefined]>([
    ["the defaults", DEFAULT_SCALE_FORMATS, undefined],
    ["none", [], undefined],
    ["a range of prefixes", [format({ prefix: "20-29" })], undefined],
    ["a verifier digit on a 4-digit value", [format({ prefix: "2", itemDigits: 6, valueDigits: 4, priceCheck: true })], undefined],
    ["digits that do not make 13", [format({ itemDigits: 6 })], "scale_format_length"],
    ["a verifier digit on a 6-digit value", [format({ prefix: "2", itemDigits: 3, valueDigits: 6, priceCheck: true })], "scale_price_check_length"],
    ["a range of two lengths", [format({ prefix: "2-29" })], "scale_format_invalid"],
    ["a range backwards", [format({ prefix: "29-20" })], "scale_format_invalid"],
    ["letters in the prefix", [format({ prefix: "2a" })], "scale_format_invalid"],
    ["an unknown kind", [format({ kind: "volume" as never })], "scale_format_invalid"],
    ["an unknown key", [{ ...format({}), extra: 1 }], "scale_format_invalid"],
    ["no list", { prefix: "21" }, "scale_format_invalid"],
    ["too many", Array.from({ length: 21 }, () => format({})), "scale_format_invalid"],
  ])("%s", (_, formats, problem) => {
    expect(scaleFormatsProblem(formats)).toBe(problem);
  });

  it("tries the longest prefix first, then the list's order", () => {
    const wide = format({ prefix: "2", itemDigits: 6, kind: "price" });
    const first = format({ prefix: "21", kind: "price" });
    const second = format({ prefix: "20-29" });
    const code = makeScaleCode(first, "123", 750); // "21…": both claim it
    expect(readScaleCode(code, [wide, first, second])?.format).toBe(first);
    expect(readScaleCode(code, [wide, second, first])?.format).toBe(second);
    expect(readScaleCode(makeScaleCode(wide, "1", 5), [wide, first])?.format).toBe(wide);
  });

  it("leaves codes no format claims to the catalogue", () => {
    expect(readScaleCode("6291041500213", DEFAULT_SCALE_FORMATS)).toBeNull();
    expect(readScaleCode("21000420075", DEFAULT_SCALE_FORMATS)).toBeNull(); // not 13 digits
  });
});

describe("a price label's line", () => {
  const withVat = (net: number, rate: number) => net + vatAmount(net, rate);

  it("buys 0.743 kg of 1.200 a kg at 5% for 0.935 and costs exactly that", () => {
    // 0.935 ÷ 1.260 = 0.74206… kg, rounded up; 0.892 + 0.045 is 2 baisa over, so 2 off.
    const line = priceLabelLine(935, 1200, 500, "kg");
    const net = lineAmount(line.qty, 1200) - line.discount;
    expect(withVat(net, 500)).toBe(935);
    expect(line).toEqual({ qty: 743, discount: 2 });
  });

  it("never costs more than the label and at most a baisa less, its quantity what the price buys rounded up", () => {
    for (const unitPrice of [1, 7, 999, 1200, 3450, 12_345]) {
      for (const rate of [0, 500, 1250, 10_000]) {
        for (const unit of ["kg", "pcs"]) {
          const step = unit === "kg" ? 1 : 1000;
          for (let paid = 1; paid <= 4000; paid += 37) {
            const { qty, discount } = priceLabelLine(paid, unitPrice, rate, unit);
            const gross = lineAmount(qty, unitPrice);
            const net = gross - discount;
            const cost = withVat(net, rate);
            expect(discount).toBeGreaterThanOrEqual(0);
            expect(cost).toBeLessThanOrEqual(paid);
            // A baisa short only where no net costs exactly the label.
            if (cost !== paid) {
              expect(cost).toBe(paid - 1);
              expect(withVat(net + 1, rate)).toBeGreaterThan(paid);
            }
            expect(qty % step).toBe(0);
            // One step less buys less than the label, or no longer covers it once the amount is rounded.
            const less = BigInt(qty - step) * BigInt(unitPrice) * BigInt(10000 + rate);
            const bought = BigInt(paid) * 1000n * 10000n;
            if (qty > step) expect(less < bought || withVat(lineAmount(qty - step, unitPrice), rate) < paid).toBe(true);
          }
        }
      }
    }
  });

  it.each([
    [0, 1000, "scale_zero"],
    [500, 0, "scale_no_price"],
  ])("refuses a label of %i for a price of %i", (paid, price, code) => {
    expect(() => priceLabelLine(paid, price, 500, "kg")).toThrow(expect.objectContaining({ code }));
  });
});

describe("in-store codes", () => {
  it("are EAN-13s under the prefix with a right check digit", () => {
    expect(instoreCode("04", 1)).toBe("0400000000015");
    for (const serial of [1, 2, 99, 123_456, 9_999_999_999]) {
      const code = instoreCode("04", serial)!;
      expect(code).toHaveLength(13);
      expect(code.startsWith("04")).toBe(true);
      expect(hasValidCheckDigit(code)).toBe(true);
    }
    expect(instoreCode("04", 10_000_000_000)).toBeNull();
    expect(instoreCode("04", 0)).toBeNull();
  });

  it.each<[string, string | undefined]>([
    ["04", undefined],
    ["23", undefined],
    ["2", "instore_prefix_claimed"], // would begin codes of "21…" and "22…"
    ["21", "instore_prefix_claimed"],
    ["2205", "instore_prefix_claimed"],
    ["", "instore_prefix_invalid"],
    ["0a", "instore_prefix_invalid"],
    ["1234567", "instore_prefix_invalid"],
  ])("prefix %s beside the default formats", (prefix, problem) => {
    expect(instorePrefixProblem(prefix, DEFAULT_SCALE_FORMATS)).toBe(problem);
  });
});
