// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { formatDate, formatDateTime } from "../core/units";
import { en } from "../i18n/en";
import { LanguageProvider } from "../shell/language";
import type { FullInvoice } from "../services/sales";
import { ReceiptDocument } from "./receipt_document";
import { documentSettings, type DocumentSettings } from "./shop_settings";
import { testInvoice, testItem } from "./test_invoice";
import { WarrantyDocument, coveredItems } from "./warranty_document";
import { ZReportFrame } from "./z_report_frame";

const baseSettings = documentSettings({ shop_name: "Corner Shop", shop_name_ar: "دكان الزاوية", receipt_footer: "" });

function inEnglish(node: ReactNode) {
  localStorage.setItem("qantel.lang", "en");
  return render(<LanguageProvider>{node}</LanguageProvider>);
}

/** The receipt's rows as "label | value" texts, top to bottom. */
function receiptRows(invoice: FullInvoice, settings: DocumentSettings = baseSettings) {
  const { container } = inEnglish(<ReceiptDocument invoice={invoice} settings={settings} />);
  const rows = [...container.querySelectorAll(".receipt-totals tr")].map((tr) =>
    [...tr.querySelectorAll("td")].map((td) => td.textContent).join(" | "),
  );
  return { container, rows, text: container.textContent ?? "" };
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe("the receipt", () => {
  it.each([
    {
      name: "a plain cash sale: no discount row, no change row",
      invoice: testInvoice(),
      rows: ["Subtotal | 2.500", "VAT | 0.125", "Total (OMR) | 2.625", "Cash | 2.625"],
    },
    {
      name: "a discount above 0 adds its row with a minus",
      invoice: testInvoice({ discount: 100, subtotal: 2500, total: 2520, payments: [{ method: "card", amount: 2520, reference: null }] }),
      rows: ["Subtotal | 2.500", "Discount | -0.100", "VAT | 0.125", "Total (OMR) | 2.520", "Card | 2.520"],
    },
    {
      name: "with change the cash row shows what was handed over, so the rows add up",
      invoice: testInvoice({ change_given: 2375, paid: 5000 }),
      rows: ["Subtotal | 2.500", "VAT | 0.125", "Total (OMR) | 2.625", "Cash | 5.000", "Change | 2.375"],
    },
    {
      name: "change from cash that a card payment left all of (no cash row was recorded)",
      invoice: testInvoice({
        change_given: 1000,
        payments: [{ method: "card", amount: 2625, reference: null }],
      }),
      rows: ["Subtotal | 2.500", "VAT | 0.125", "Total (OMR) | 2.625", "Card | 2.625", "Cash | 1.000", "Change | 1.000"],
    },
  ])("$name", ({ invoice, rows }) => {
    expect(receiptRows(invoice).rows).toEqual(rows);
  });

  it("leaves the discount part out of an item line without a discount and shows it with one", () => {
    const plain = receiptRows(testInvoice()).container.querySelector(".receipt-items .doc-small")!.textContent;
    cleanup();
    const discounted = receiptRows(testInvoice({ items: [testItem({ discount: 250 })] })).container.querySelector(
      ".receipt-items .doc-small",
    )!.textContent;
    expect(plain).toBe("1 × 2.500 · 5%");
    expect(discounted).toBe("1 × 2.500 − 0.250 · 5%");
  });

  it.each([
    { name: "sale", over: {}, heading: en.pos.tax_invoice },
    { name: "void sale", over: { status: "void" as const }, heading: `${en.pos.tax_invoice} — ${en.invoices.status.void}` },
    { name: "return", over: { kind: "return" as const }, heading: en.invoices.kind.return },
  ])("heads a $name with its title", ({ over, heading }) => {
    const { container } = receiptRows(testInvoice(over));
    expect(container.querySelector(".receipt-heading")!.textContent).toBe(heading);
  });

  it("names a return's original invoice with its number and date, and a sale names none", () => {
    const pairs = (invoice: FullInvoice) => {
      const { container } = receiptRows(invoice);
      const shown = [...container.querySelectorAll(".doc-pairs tr")].map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent));
      cleanup();
      return shown;
    };
    const back = pairs(
      testInvoice({
        kind: "return",
        number: "RET-20240205-000003",
        original_invoice_id: 1,
        original_number: "INV-20240131-000001",
        original_created_at: "2024-01-31T08:00:00.000Z",
      }),
    );
    expect(back).toContainEqual([en.pos.original_invoice, "INV-20240131-000001" + formatDateTime("2024-01-31T08:00:00.000Z")]);
    expect(pairs(testInvoice()).map(([label]) => label)).not.toContain(en.pos.original_invoice);
  });

  it("prints a sale's warranty end dates and none on a return", () => {
    const items = [testItem({ warranty_months: 1 }), testItem({ id: 2, name: "سماعة", warranty_months: 0 })];
    const sale = receiptRows(testInvoice({ items }));
    // 31 January plus one month is the last day of February (2024 is a leap year).
    expect([...sale.container.querySelectorAll(".receipt-warranty")].map((e) => e.textContent)).toEqual([
      `Warranty until ${formatDate("2024-02-29", "en")}`,
    ]);
    cleanup();
    const back = receiptRows(testInvoice({ kind: "return", items }));
    expect(back.container.querySelectorAll(".receipt-warranty")).toHaveLength(0);
  });

  it("names the shop in the interface language, falling back to the other name, then the app", () => {
    const name = (settings: Partial<DocumentSettings>) => {
      const shown = receiptRows(testInvoice(), { ...baseSettings, ...settings }).container.querySelector(".receipt-shop")!
        .textContent;
      cleanup();
      return shown;
    };
    expect(name({})).toBe("Corner Shop");
    expect(name({ shop_name: "" })).toBe("دكان الزاوية");
    expect(name({ shop_name: "", shop_name_ar: "" })).toBe(en.app.name);
  });

  it("shows the optional header lines and the customer only when set, and the footer's line breaks", () => {
    const bare = receiptRows(testInvoice()).text;
    expect(bare).not.toContain(en.pos.vatin);
    expect(bare).not.toContain(en.pos.customer);
    cleanup();
    const full = receiptRows(testInvoice({ customer_name: "Ahmed" }), {
      ...baseSettings,
      vat_number: "OM1100223344",
      shop_phone: "+968 9123 4567",
      receipt_footer: "Thank you\nSee you soon",
    });
    expect(full.text).toContain(`${en.pos.vatin}: OM1100223344`);
    expect(full.text).toContain("+968 9123 4567");
    expect(full.text).toContain(`${en.pos.customer}Ahmed`);
    expect(full.container.querySelector(".doc-lines")!.textContent).toBe("Thank you\nSee you soon");
  });

  it.each([
    // printed names, on a line sold with its English name, and on one stored before that
    ["ar", "Fast charger", ["شاحن سريع"], ["شاحن سريع"]],
    ["en", "Fast charger", ["Fast charger"], ["شاحن سريع"]],
    ["both", "Fast charger", ["شاحن سريع", "Fast charger"], ["شاحن سريع"]],
    ["both", "شاحن سريع", ["شاحن سريع"], ["شاحن سريع"]],
  ] as const)("prints item names by the shop's choice %s; a line stored before prints its stored name", (choice, english, printed, printedOld) => {
    const settings = documentSettings({ ...baseSettings, receipt_item_names: choice });
    const lines = (nameEn: string | null) => {
      const { container } = inEnglish(<ReceiptDocument invoice={testInvoice({ items: [testItem({ name_en: nameEn })] })} settings={settings} />);
      const names = [...container.querySelector(".receipt-items td")!.querySelectorAll(":scope > div")]
        .map((d) => d.textContent ?? "")
        .filter((text) => text !== "" && !/\d/.test(text));
      cleanup();
      return names;
    };
    expect(lines(english)).toEqual(printed);
    expect(lines(null)).toEqual(printedOld);
  });

  it("is as wide as the roll", () => {
    const { container } = receiptRows(testInvoice(), { ...baseSettings, receipt_width_mm: 58 });
    expect((container.querySelector(".receipt-doc") as HTMLElement).style.width).toBe("58mm");
  });
});

describe("the warranty certificate", () => {
  it("states each covered item's term in years when whole, else in months, with its end date", () => {
    const invoice = testInvoice({
      items: [testItem({ warranty_months: 12 }), testItem({ id: 2, product_id: 11, name: "Cable", warranty_months: 18 })],
    });
    const { container } = inEnglish(
      <WarrantyDocument invoice={invoice} items={coveredItems(invoice, [
          { id: 1, invoice_id: 1, qty: 1000 },
          { id: 2, invoice_id: 1, qty: 1000 },
        ])} settings={baseSettings} />,
    );
    const rows = [...container.querySelectorAll(".warranty-items tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].map((td) => td.textContent),
    );
    expect(rows).toEqual([
      ["شاحن سريع", "1", "1 yr", formatDate("2025-01-31", "en")],
      ["Cable", "1", "18 mo", formatDate("2025-07-31", "en")],
    ]);
    expect(container.textContent).toContain(en.warranty.walk_in);
    expect((container.querySelector(".warranty-doc") as HTMLElement).style.width).toBe("148mm");
  });

  it("covers what returns left of each line and leaves out lines returned in full", () => {
    const invoice = testInvoice({
      items: [
        testItem({ id: 1, qty: 2000, warranty_months: 12 }),
        testItem({ id: 2, qty: 3000, warranty_months: 12 }),
        testItem({ id: 3, product_id: 11, qty: 1000, warranty_months: 6 }),
        testItem({ id: 4, product_id: 12, qty: 1000, warranty_months: 0 }),
      ],
    });
    // Line 2 kept 1 of 3; line 3 went back in full, so the list has no row for it.
    const rows = [
      { id: 1, invoice_id: 1, qty: 2000 },
      { id: 2, invoice_id: 1, qty: 1000 },
      { id: 9, invoice_id: 2, qty: 1000 },
    ];
    expect(coveredItems(invoice, rows).map((i) => [i.id, i.qty])).toEqual([
      [1, 2000],
      [2, 1000],
    ]);
  });
});

describe("the Z report frame", () => {
  it.each([
    [58, "54mm"],
    [80, "76mm"],
  ])("on a %i mm roll is %s wide and names the shop in Arabic", (roll, width) => {
    const { container } = inEnglish(
      <ZReportFrame shiftId={7} settings={{ ...baseSettings, receipt_width_mm: roll }}>
        <p>figures</p>
      </ZReportFrame>,
    );
    const frame = container.querySelector(".z-report-doc") as HTMLElement;
    expect(frame.style.width).toBe(width);
    expect(frame.textContent).toBe(`دكان الزاوية${en.shift.z_report} #7figures`);
  });
});
