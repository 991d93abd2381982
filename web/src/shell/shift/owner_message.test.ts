import { describe, expect, it } from "vitest";
import { ownerMessage, ownerNumber, whatsappLink, type OwnerMessageInput } from "./owner_message";

describe("the owner's number", () => {
  it.each([
    ["9123 4567", "96891234567"],
    ["0096891234567", "96891234567"],
    ["+968 9123-4567", "96891234567"],
    ["12345", null],
    ["", null],
    [undefined, null],
  ])("%j gives %j", (setting, expected) => {
    expect(ownerNumber(setting)).toBe(expected);
  });

  it("links the same chat for the local and the 00968 form, with the message in the text key", () => {
    const link = whatsappLink(ownerNumber("9123 4567")!, "a & b\nc");
    expect(link).toBe(whatsappLink(ownerNumber("00968 9123 4567")!, "a & b\nc"));
    const url = new URL(link);
    expect(url.pathname).toBe("/96891234567");
    expect(url.searchParams.get("text")).toBe("a & b\nc");
  });
});

describe("the owner's message", () => {
  const base: OwnerMessageInput = {
    shift: {
      id: 7,
      opened_at: "2025-03-01T05:00:00.000Z",
      closed_at: "2025-03-01T13:30:00.000Z",
      opened_by_name: "عائشة",
      closed_by_name: "سالم",
      expected_cash: 43000,
      counted_cash: 43000,
    },
    summary: { salesTotal: 52500, invoices: 12, returnsTotal: 2000, returns: 1, cashSales: 25000, cardSales: 27500, mobileSales: 0 },
    settings: { shop_name_ar: "", shop_name: "Al Khair" },
    expiring: 0,
  };
  const lines = (input: OwnerMessageInput) => ownerMessage(input).split("\n");

  it("lists the shift, the sales and a balanced drawer", () => {
    expect(lines(base)).toEqual([
      "📊 ملخص الوردية #7 - Al Khair",
      "👤 سالم · 2025-03-01 17:30",
      "",
      "💰 المبيعات: 52.500 ر.ع. (12 فاتورة)",
      "↩️ المرتجعات: 2.000 ر.ع. (1)",
      "نقدي 25.000 ر.ع. · بطاقة 27.500 ر.ع. · محفظة 0.000 ر.ع.",
      "",
      "🧾 الكاش المتوقع: 43.000 ر.ع.",
      "💵 المعدود: 43.000 ر.ع.",
      "✅ الكاش مطابق",
    ]);
  });

  it.each([
    [42250, "🔴 نقص: 0.750 ر.ع."],
    [44000, "🟡 زيادة: 1.000 ر.ع."],
  ])("a count of %i ends with %s", (counted, last) => {
    expect(lines({ ...base, shift: { ...base.shift, counted_cash: counted } }).at(-1)).toBe(last);
  });

  it("leaves out the drawer lines while the count is unknown, adds the expiry lines, and falls back for names", () => {
    const open = { ...base.shift, closed_at: null, closed_by_name: null, counted_cash: null, expected_cash: null };
    const out = lines({ ...base, shift: open, settings: {}, expiring: 3 });
    expect(out[0]).toBe("📊 ملخص الوردية #7 - المحل");
    expect(out[1]).toBe("👤 عائشة · 2025-03-01 09:00");
    expect(out.slice(6)).toEqual(["", "⚠️ 3 صنف قرب تنتهي صلاحيته"]);
  });
});
