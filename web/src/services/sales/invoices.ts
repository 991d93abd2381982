// Reading invoices: the full invoice and the invoice list.
import type { Query, Row, SqlValue } from "../../core/db";
import { timeRangeFilter } from "../../core/db";
import { searchText } from "../catalog/product_queries";
import { containsSql } from "../catalog/search_fold";

export interface InvoiceRow {
  id: number;
  number: string;
  kind: "sale" | "return";
  original_invoice_id: number | null;
  customer_id: number | null;
  user_id: number;
  subtotal: number;
  discount: number;
  vat_total: number;
  total: number;
  paid: number;
  change_given: number;
  status: "completed" | "void";
  notes: string | null;
  created_at: string;
  customer_name: string | null;
  cashier: string | null;
  /** A return's sale: its number and when it was made; null on a sale. */
  original_number: string | null;
  original_created_at: string | null;
}

export interface InvoiceItemRow {
  id: number;
  invoice_id: number;
  product_id: number;
  /** The name printed by default: the Arabic name, else the name, as sold. */
  name: string;
  /** The product's (English) name as sold; null on lines sold before it was kept. */
  name_en: string | null;
  qty: number;
  unit_price: number;
  unit_cost: number;
  discount: number;
  vat_rate: number;
  vat_amount: number;
  line_total: number;
  warranty_months: number;
}

export interface FullInvoice extends InvoiceRow {
  items: InvoiceItemRow[];
  payments: { method: string; amount: number; reference: string | null }[];
}

const INVOICE_SELECT =
  "SELECT i.*, c.name AS customer_name, u.display_name AS cashier, o.number AS original_number, " +
  "o.created_at AS original_created_at FROM invoices i " +
  "LEFT JOIN customers c ON c.id = i.customer_id LEFT JOIN users u ON u.id = i.user_id " +
  "LEFT JOIN invoices o ON o.id = i.original_invoice_id";

export type InvoicePayment = FullInvoice["payments"][number];

export function getInvoice(q: Query, id: unknown): Promise<FullInvoice | null> {
  return readInvoice(q, id);
}

/**
 * The full invoice. A document just written passes the payments it recorded,
 * in order, which saves reading them back.
 */
export async function readInvoice(q: Query, id: unknown, written?: InvoicePayment[]): Promise<FullInvoice | null> {
  if (!Number.isSafeInteger(id)) return null;
  const invoice = await q.get<InvoiceRow>(`${INVOICE_SELECT} WHERE i.id = ?`, [id as number]);
  if (!invoice) return null;
  const items = await q.all<InvoiceItemRow>("SELECT * FROM invoice_items WHERE invoice_id = ? ORDER BY id", [
    invoice.id,
  ]);
  const payments =
    written ??
    (await q.all<InvoicePayment>("SELECT method, amount, reference FROM invoice_payments WHERE invoice_id = ? ORDER BY id", [
      invoice.id,
    ]));
  return { ...invoice, items, payments };
}

export interface InvoiceFilter {
  from?: unknown;
  to?: unknown;
  customerId?: unknown;
  search?: unknown;
  /** Already clamped by the operation; absent means the default. */
  limit?: number;
}

export const DEFAULT_INVOICE_LIMIT = 500;

export function listInvoices(q: Query, filter: InvoiceFilter = {}): Promise<InvoiceRow[]> {
  const range = timeRangeFilter("i.created_at", filter);
  const where = range.where;
  const params: SqlValue[] = range.params;
  if (filter.customerId !== undefined && filter.customerId !== null) {
    where.push("i.customer_id = ?");
    params.push(Number.isSafeInteger(filter.customerId) ? (filter.customerId as number) : null);
  }
  const text = searchText(filter.search);
  if (text === null) return Promise.resolve([]);
  if (text !== "") {
    const number = containsSql(["i.number"], text);
    where.push(`(${number.sql})`);
    params.push(...number.params);
  }
  params.push(filter.limit ?? DEFAULT_INVOICE_LIMIT);
  return q.all<InvoiceRow & Row>(
    `${INVOICE_SELECT} ${where.length ? "WHERE " + where.join(" AND ") : ""} ORDER BY i.id DESC LIMIT ?`,
    params,
  );
}
