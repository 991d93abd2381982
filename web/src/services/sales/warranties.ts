// Warranties that sold lines still carry, less what was returned.
import type { Query } from "../../core/db";
import { addMonths, businessDay, daysBetween } from "../../core/units";
import { containsSql } from "../catalog/search_fold";
import { getInvoice } from "./invoices";
import { lineStates } from "./returns";

export interface WarrantyRow {
  id: number;
  invoice_id: number;
  number: string;
  /** As the sale line stores it: Arabic first; `name_en` beside it (null on older lines). */
  name: string;
  name_en: string | null;
  months: number;
  customer: string | null;
  phone: string | null;
  qty: number;
  sold: string;
  until: string;
  left: number;
}

type WarrantyLine = Omit<WarrantyRow, "sold" | "until" | "left"> & { created_at: string };

export async function warranties(
  q: Query,
  today: string,
  filter: { search?: unknown; status?: unknown },
): Promise<WarrantyRow[]> {
  const text = (typeof filter.search === "string" ? filter.search.trim() : "").slice(0, 60);
  const found = text === "" ? { sql: "1", params: [] } : containsSql(["i.number", "it.name", "c.name", "c.phone"], text);
  const lines = await q.all<WarrantyLine & { has_returns: number }>(
    "SELECT it.id, i.id AS invoice_id, i.number, i.created_at, it.name, it.name_en, it.warranty_months AS months, " +
      "c.name AS customer, c.phone, it.qty, EXISTS (SELECT 1 FROM invoices r WHERE r.original_invoice_id = i.id " +
      "AND r.kind = 'return' AND r.status = 'completed') AS has_returns " +
      "FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id LEFT JOIN customers c ON c.id = i.customer_id " +
      "WHERE i.kind = 'sale' AND i.status = 'completed' AND it.warranty_months > 0 " +
      `AND (${found.sql}) ` +
      "ORDER BY i.created_at DESC, i.id DESC, it.id LIMIT 1000",
    found.params,
  );
  // Returns take their quantities line by line, as the returnable quantities do.
  const unreturned = new Map<number, number>();
  for (const invoiceId of new Set(lines.filter((l) => l.has_returns).map((l) => l.invoice_id))) {
    const sale = await getInvoice(q, invoiceId);
    for (const [itemId, state] of await lineStates(q, sale!)) unreturned.set(itemId, state.qty);
  }
  const rows: WarrantyRow[] = [];
  for (const { created_at, has_returns, ...found } of lines) {
    const line = { ...found, qty: has_returns ? (unreturned.get(found.id) ?? 0) : found.qty };
    if (line.qty <= 0) continue;
    const sold = businessDay(new Date(created_at));
    const until = addMonths(sold, line.months);
    const left = daysBetween(until, today);
    if (filter.status === "active" && left < 0) continue;
    if (filter.status === "expired" && left >= 0) continue;
    rows.push({ ...line, sold, until, left });
  }
  return rows;
}
