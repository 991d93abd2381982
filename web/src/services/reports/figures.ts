// Report figures, computed on demand from the documents of a range of business days.
// Only completed invoices count; returns count negatively wherever they meet sales.
import { ensure } from "../../core/base";
import type { Query } from "../../core/db/types";
import { isValidDay, rangeBounds } from "../../core/units";

export interface DayRange {
  fromDay: string;
  toDay: string;
}

type Bounds = [string, string];

export interface SalesSummary {
  invoices: number;
  returns: number;
  grossSales: number;
  refunds: number;
  netSales: number;
  vat: number;
  discounts: number;
  byMethod: Record<string, number>;
  collections: number;
  cashCollections: number;
  supplierPayments: number;
  cashSupplierPayments: number;
  expenses: number;
  cashNet: number;
}

export interface DailyRow {
  day: string;
  invoices: number;
  netSales: number;
  vat: number;
}

export interface Profit {
  revenue: number;
  cogs: number;
  grossProfit: number;
  expenses: number;
  netProfit: number;
  marginBp: number;
}

export interface TopProduct {
  product_id: number;
  name: string;
  qty: number;
  revenue: number;
  profit: number;
}

export interface StockValueRow {
  id: number;
  sku: string;
  name: string;
  unit: string;
  stock_qty: number;
  price_cost: number;
  price_sell: number;
  value: number;
}

export interface VatRow {
  vat_rate: number;
  taxable: number;
  vat: number;
}

/** +1 for a sale, −1 for a return, on rows aliased `i`. */
const SIGN = "CASE WHEN i.kind = 'sale' THEN 1 ELSE -1 END";

/** round(x / 1000) with halves away from zero, in exact integer arithmetic. */
function perMille(x: string): string {
  return `(CASE WHEN ${x} >= 0 THEN (${x} + 500) / 1000 ELSE -((500 - ${x}) / 1000) END)`;
}

const LINE_COST = perMille("it.qty * it.unit_cost");

const COMPLETED_IN_RANGE = "i.status = 'completed' AND i.created_at >= ? AND i.created_at < ?";

/** The half-open timestamp bounds of a range; days that are not real dates are refused. */
export function reportBounds(range: unknown): Bounds {
  const r = (range ?? {}) as Record<string, unknown>;
  ensure(typeof r.fromDay === "string" && isValidDay(r.fromDay), "date_invalid");
  ensure(typeof r.toDay === "string" && isValidDay(r.toDay), "date_invalid");
  const [start, end] = rangeBounds({ fromDay: r.fromDay, toDay: r.toDay });
  return [start, end];
}

async function sumAmount(q: Query, table: string, bounds: Bounds, cashOnly: boolean): Promise<number> {
  const row = await q.get<{ v: number }>(
    `SELECT COALESCE(SUM(amount), 0) AS v FROM ${table} WHERE created_at >= ? AND created_at < ?` +
      (cashOnly ? " AND method = 'cash'" : ""),
    bounds,
  );
  return row!.v;
}

export async function salesSummary(q: Query, range: DayRange): Promise<SalesSummary> {
  const bounds = reportBounds(range);
  const docs = (await q.get<Record<string, number>>(
    `SELECT
       COALESCE(SUM(i.kind = 'sale'), 0) AS invoices,
       COALESCE(SUM(i.kind = 'return'), 0) AS returns,
       COALESCE(SUM(CASE WHEN i.kind = 'sale' THEN i.total END), 0) AS grossSales,
       COALESCE(SUM(CASE WHEN i.kind = 'return' THEN i.total END), 0) AS refunds,
       COALESCE(SUM(${SIGN} * i.vat_total), 0) AS vat,
       COALESCE(SUM(${SIGN} * i.discount), 0) AS discounts
     FROM invoices i WHERE ${COMPLETED_IN_RANGE}`,
    bounds,
  ))!;
  const methods = await q.all<{ method: string; amount: number }>(
    `SELECT p.method AS method, SUM(${SIGN} * p.amount) AS amount
     FROM invoices i JOIN invoice_payments p ON p.invoice_id = i.id
     WHERE ${COMPLETED_IN_RANGE}
     GROUP BY p.method
     ORDER BY CASE p.method WHEN 'cash' THEN 1 WHEN 'card' THEN 2 WHEN 'mobile' THEN 3 WHEN 'credit' THEN 4 ELSE 5 END, p.method`,
    bounds,
  );
  const byMethod: Record<string, number> = {};
  for (const m of methods) byMethod[m.method] = m.amount;
  const collections = await sumAmount(q, "customer_payments", bounds, false);
  const cashCollections = await sumAmount(q, "customer_payments", bounds, true);
  const supplierPayments = await sumAmount(q, "supplier_payments", bounds, false);
  const cashSupplierPayments = await sumAmount(q, "supplier_payments", bounds, true);
  const expenses = await sumAmount(q, "expenses", bounds, false);
  return {
    invoices: docs.invoices,
    returns: docs.returns,
    grossSales: docs.grossSales,
    refunds: docs.refunds,
    netSales: docs.grossSales - docs.refunds,
    vat: docs.vat,
    discounts: docs.discounts,
    byMethod,
    collections,
    cashCollections,
    supplierPayments,
    cashSupplierPayments,
    expenses,
    cashNet: (byMethod.cash ?? 0) + cashCollections - cashSupplierPayments - expenses,
  };
}

export async function salesByDay(q: Query, range: DayRange): Promise<DailyRow[]> {
  return q.all<DailyRow>(
    `SELECT date(i.created_at, '+240 minutes') AS day,
       SUM(i.kind = 'sale') AS invoices,
       SUM(${SIGN} * i.total) AS netSales,
       SUM(${SIGN} * i.vat_total) AS vat
     FROM invoices i WHERE ${COMPLETED_IN_RANGE}
     GROUP BY day ORDER BY day`,
    reportBounds(range),
  );
}

/** grossProfit × 10000 / revenue to the nearest integer, halves up, exactly. */
export function marginBasisPoints(grossProfit: number, revenue: number): number {
  if (revenue <= 0) return 0;
  const num = 2n * BigInt(grossProfit) * 10000n + BigInt(revenue);
  const den = 2n * BigInt(revenue);
  // BigInt division truncates; floor it for negative profits.
  const quotient = num / den - (num % den < 0n ? 1n : 0n);
  return Number(quotient);
}

export async function profit(q: Query, range: DayRange): Promise<Profit> {
  const bounds = reportBounds(range);
  const lines = (await q.get<{ revenue: number; cogs: number }>(
    `SELECT COALESCE(SUM(${SIGN} * it.line_total), 0) AS revenue,
       COALESCE(SUM(${SIGN} * ${LINE_COST}), 0) AS cogs
     FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id
     WHERE ${COMPLETED_IN_RANGE}`,
    bounds,
  ))!;
  const expenses = await sumAmount(q, "expenses", bounds, false);
  const grossProfit = lines.revenue - lines.cogs;
  return {
    revenue: lines.revenue,
    cogs: lines.cogs,
    grossProfit,
    expenses,
    netProfit: grossProfit - expenses,
    marginBp: marginBasisPoints(grossProfit, lines.revenue),
  };
}

/** Best sellers by revenue; a product returned as often as it was sold drops out. */
export async function topProducts(q: Query, range: DayRange, limit: number): Promise<TopProduct[]> {
  const bounds = reportBounds(range);
  return q.all<TopProduct>(
    `SELECT t.product_id AS product_id, COALESCE(NULLIF(pr.name_ar, ''), pr.name) AS name,
       t.qty AS qty, t.revenue AS revenue, t.profit AS profit
     FROM (
       SELECT it.product_id AS product_id,
         SUM(${SIGN} * it.qty) AS qty,
         SUM(${SIGN} * it.line_total) AS revenue,
         SUM(${SIGN} * (it.line_total - ${LINE_COST})) AS profit
       FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id
       WHERE ${COMPLETED_IN_RANGE}
       GROUP BY it.product_id
     ) t JOIN products pr ON pr.id = t.product_id
     WHERE t.qty > 0
     ORDER BY t.revenue DESC, t.qty DESC, name
     LIMIT ?`,
    [...bounds, limit],
  );
}

/** What the stock on hand is worth at cost; negative stock is worth nothing. */
export async function stockValue(q: Query): Promise<StockValueRow[]> {
  return q.all<StockValueRow>(
    `SELECT id, sku, COALESCE(NULLIF(name_ar, ''), name) AS name, unit, stock_qty, price_cost, price_sell,
       ${perMille("MAX(stock_qty, 0) * price_cost")} AS value
     FROM products
     WHERE active = 1 AND unit <> 'service'
     ORDER BY value DESC, id`,
  );
}

export async function vatByRate(q: Query, range: DayRange): Promise<VatRow[]> {
  return q.all<VatRow>(
    `SELECT it.vat_rate AS vat_rate,
       SUM(${SIGN} * it.line_total) AS taxable,
       SUM(${SIGN} * it.vat_amount) AS vat
     FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id
     WHERE ${COMPLETED_IN_RANGE}
     GROUP BY it.vat_rate ORDER BY it.vat_rate`,
    reportBounds(range),
  );
}
