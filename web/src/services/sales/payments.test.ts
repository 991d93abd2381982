import { describe, expect, it } from "vitest";
import { settlePayments } from "./payments";

const failure = (fn: () => unknown) => {
  try {
    fn();
  } catch (error) {
    return { code: (error as { code: string }).code, params: (error as { params: unknown }).params };
  }
  return null;
};

describe("settlePayments", () => {
  it.each([
    {
      name: "cash and card: change comes out of the cash",
      total: 5000,
      pay: [{ method: "cash", amount: 3000 }, { method: "card", amount: 3000 }],
      recorded: [{ method: "cash", amount: 2000 }, { method: "card", amount: 3000 }],
      tendered: 6000,
      change: 1000,
    },
    {
      name: "two cash entries merge into one",
      total: 3000,
      pay: [{ method: "cash", amount: 1000 }, { method: "cash", amount: 2000 }],
      recorded: [{ method: "cash", amount: 3000 }],
      tendered: 3000,
      change: 0,
    },
    {
      name: "a merged method stands where it first appeared",
      total: 3000,
      pay: [{ method: "card", amount: 1000 }, { method: "cash", amount: 500 }, { method: "card", amount: 1500 }],
      recorded: [{ method: "card", amount: 2500 }, { method: "cash", amount: 500 }],
      tendered: 3000,
      change: 0,
    },
    {
      name: "cash used up entirely by change is not recorded",
      total: 2000,
      pay: [{ method: "card", amount: 2000 }, { method: "cash", amount: 500 }],
      recorded: [{ method: "card", amount: 2000 }],
      tendered: 2500,
      change: 500,
    },
    {
      name: "zero amounts are dropped",
      total: 1000,
      pay: [{ method: "mobile", amount: 0 }, { method: "cash", amount: 1000 }],
      recorded: [{ method: "cash", amount: 1000 }],
      tendered: 1000,
      change: 0,
    },
    { name: "a free sale needs no payment", total: 0, pay: [], recorded: [], tendered: 0, change: 0 },
  ])("$name", ({ total, pay, recorded, tendered, change }) => {
    const s = settlePayments(total, pay);
    expect(s.payments.map(({ method, amount }) => ({ method, amount }))).toEqual(recorded);
    expect(s.payments.reduce((sum, p) => sum + p.amount, 0)).toBe(total);
    expect([s.tendered, s.change, s.credit]).toEqual([tendered, change, 0]);
  });

  it.each([
    [["A1", " B2 "], "A1 · B2"],
    [["A1", null, "A1"], "A1"],
    [[null, "B2"], "B2"],
    [[null, ""], null],
  ])("keeps every approval code of a merged method: %j", (references, kept) => {
    const s = settlePayments(references.length * 1000, references.map((reference) => ({ method: "card", amount: 1000, reference })));
    expect(s.payments).toEqual([{ method: "card", amount: references.length * 1000, reference: kept }]);
  });

  it.each([
    { name: "card alone above the total", total: 5000, pay: [{ method: "card", amount: 6000 }], code: "overpay_noncash" },
    {
      name: "card and wallet together above the total",
      total: 5000,
      pay: [{ method: "card", amount: 3000 }, { method: "mobile", amount: 2001 }],
      code: "overpay_noncash",
    },
    { name: "a negative amount", total: 100, pay: [{ method: "cash", amount: -1 }], code: "payment_invalid" },
    { name: "a fractional amount", total: 100, pay: [{ method: "cash", amount: 0.5 }], code: "payment_invalid" },
    { name: "an entry that is not an object", total: 100, pay: [5], code: "payment_invalid" },
  ])("refuses $name with $code", ({ total, pay, code }) => {
    expect(failure(() => settlePayments(total, pay))?.code).toBe(code);
  });

  it("reports what is missing when underpaid", () => {
    expect(failure(() => settlePayments(4500, [{ method: "cash", amount: 4000 }]))).toEqual({
      code: "underpaid",
      params: { missing: 500 },
    });
  });
});
