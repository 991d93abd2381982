import { describe, expect, it } from "vitest";
import type { DailySummary } from "./daily_summary";
import { summaryMail } from "./summary_mail";

const SUMMARY: DailySummary = {
  install_id: "x",
  email: "boss@shop.om",
  day: "2025-03-01",
  shop: "متجر <نور> & Co",
  invoices: 12,
  returns: 1,
  net_sales: 12500,
  refunds: 1050,
  cash: 8000,
  card: 4500,
  mobile: 0,
  credit: -1000,
  expenses: 300,
  gross_profit: 3125,
  collections: 275,
};

describe("the daily summary e-mail", () => {
  it("carries the day's figures in Arabic and English, as text and as HTML with the shop's name escaped", () => {
    const mail = summaryMail(SUMMARY);
    expect(mail.subject).toContain("2025-03-01");
    expect(mail.subject).toContain("ملخص");
    expect(mail.subject).toContain("summary");
    const [arabic, english] = mail.text.split("———");
    for (const [part, net, gross] of [
      [arabic!, "12.500 ر.ع.", "3.125 ر.ع."],
      [english!, "OMR 12.500", "OMR 3.125"],
    ] as const) {
      expect(part).toContain(net);
      expect(part).toContain(gross);
    }
    expect(english).toMatch(/Sales: \u206612\u2069/);
    expect(english).toContain("Refunds: \u2066OMR 1.050\u2069");
    expect(english).toContain("On credit: \u2066OMR -1.000\u2069");
    expect(english).toContain("Expenses: \u2066OMR 0.300\u2069");
    expect(mail.html).toContain('<section dir="rtl" lang="ar">');
    expect(mail.html).toContain('<section dir="ltr" lang="en">');
    expect(mail.html).toContain("متجر &lt;نور&gt; &amp; Co");
    expect(mail.html).not.toContain("<نور>");
    expect(mail.html).toContain('<td dir="ltr" style="text-align:end;padding:4px 12px">OMR 12.500</td>');
  });
});
