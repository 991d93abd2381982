// Warranties that sold lines still carry, less what was returned.
import type { Query } from "../../core/db";
import { addMonths, businessDay, daysBetween } from "../../core/units";

export interface WarrantyRow {
  id: number;
  invoice_id: number;
  number: string;
  name: string;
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
  const pattern = `%${text}%`;
  const lines = await q.all<WarrantyLine>(
    "SELECT it.id, i.id AS invoice_id, i.number, i.created_at, it.name, it.warranty_months AS months, " +
      "c.name AS customer, c.phone, it.qty - COALESCE((" +
      "SELECT SUM(ri.qty) FROM invoices r JOIN invoice_items ri ON ri.invoice_id = r.id " +
      "WHERE r.original_invoice_id = i.id AND r.kind = 'return' AND r.status = 'completed' " +
      "AND ri.product_id = it.product_id), 0) AS qty " +
      "FROM invoice_items it JOIN invoices i ON i.id = it.invoice_id LEFT JOIN customers c ON c.id = i.customer_id " +
      "WHERE i.kind = 'sale' AND i.status = 'completed' AND it.warranty_months > 0 " +
      "AND (? = '' OR i.number LIKE ? OR it.name LIKE ? OR c.name LIKE ? OR c.phone LIKE ?) " +
      "ORDER BY i.created_at DESC, i.id DESC, it.id LIMIT 1000",
    [text, pattern, pattern, pattern, pattern],
  );
  const rows: WarrantyRow[] = [];
  for (const { created_at, ...line } of lines) {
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
