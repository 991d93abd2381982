// A full invoice for the document tests, with one item; override what a case needs.
import type { FullInvoice, InvoiceItemRow } from "../services/sales";

export function testItem(over: Partial<InvoiceItemRow> = {}): InvoiceItemRow {
  return {
    id: 1,
    invoice_id: 1,
    product_id: 10,
    name: "شاحن سريع",
    name_en: "Fast charger",
    qty: 1000,
    unit_price: 2500,
    unit_cost: 1500,
    discount: 0,
    vat_rate: 500,
    vat_amount: 125,
    line_total: 2500,
    warranty_months: 0,
    ...over,
  };
}

export function testInvoice(over: Partial<FullInvoice> = {}): FullInvoice {
  return {
    id: 1,
    number: "INV-20240131-000001",
    kind: "sale",
    original_invoice_id: null,
    customer_id: null,
    user_id: 1,
    subtotal: 2500,
    discount: 0,
    vat_total: 125,
    total: 2625,
    paid: 2625,
    change_given: 0,
    status: "completed",
    notes: null,
    created_at: "2024-01-31T08:00:00.000Z",
    customer_name: null,
    cashier: "سالم",
    original_number: null,
    original_created_at: null,
    items: [testItem()],
    payments: [{ method: "cash", amount: 2625, reference: null }],
    ...over,
  };
}
