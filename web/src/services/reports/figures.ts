// Report figures, computed on demand from the documents of a range of business days.
// Only completed invoices count; returns count negatively wherever they meet sales.
import { ensure } from "../../core/base";
import type { Query } from "../../core/db/types";
import { addDays, dayBounds, isValidDay, lineAmount, lineAmountSql, rangeBounds } from "../../core/units";
import type { StockValueRow } from "../catalog";

export type { StockValueRow };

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
  /** Cash put into and taken out of the shifts' drawers besides sales. */
  drawerIn: number;
  drawerOut: number;
  /** The net cash movement through the drawers (without the opening cash). */
  cashNet: number;
}

/**
 * What went into the drawers less what came out: cash sales less cash
 * refunds, cash collected, cash paid to suppliers, and the drawer moves. An
 * expense is paid from the drawer only as a pay-out, so expenses as such are
 * not part of it.
 */
export function cashNetOf(s: Pick<SalesSummary, "byMethod" | "cashCollections" | "cashSupplierPayments" | "drawerIn" | "drawerOut">): number {
  return (s.byMethod.cash ?? 0) + s.cashCollections - s.cashSupplierPayments + s.drawerIn - s.drawerOut;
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
  /** Arabic first; `name_en` is the product's name, for screens that show the interface's language. */
  name: string;
  name_en: string;
  qty: number;
  revenue: number;
  profit: number;
}

export interface VatRow {
  vat_rate: number;
  taxable: number;
  vat: number;
}

/** +1 for a sale, −1 for a return, on rows aliased `i`. */
const SIGN = "CASE WHEN i.kind = 'sale' THEN 1 ELSE -1 END";

/** The payment methods the schema allows, in the order reports show them. */
export const PAYMENT_METHODS = ["cash", "card", "mobile", "credit"] as const;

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

/** The invoice figures of one business day; days without a completed invoice are left out. */
export interface DayDocs {
  day: string;
  invoices: number;
  returns: number;
  grossSales: number;
  refunds: number;
  vat: number;
  discounts: number;
}

/**
 * The business day whose bounds hold `at`, no earlier than `from` (whose start
 * `at` has reached). A timestamp's business day is its UTC date or the next.
 */
function dayHolding(at: string, from: string): string {
  const utcDate = at.slice(0, 10);
  let day = isValidDay(utcDate) && utcDate > from ? utcDate : from;
  while (at >= dayBounds(day)[1]) day = addDays(day, 1);
  return day;
}

/**
 * The range's invoices summed per business day in one pass in time order, a
 * day opening at its first invoice: grouping by date() in SQL would sort the
 * range. The summary and the daily rows both follow from this one pass.
 */
export async function docsByDay(q: Query, range: DayRange): Promise<DayDocs[]> {
  const days: DayDocs[] = [];
  let current: DayDocs | undefined;
  let end = "";
  await q.each(
    `SELECT i.created_at, i.kind = 'sale', i.total, i.vat_total, i.discount
     FROM invoices i WHERE ${COMPLETED_IN_RANGE} ORDER BY i.created_at`,
    reportBounds(range),
    (row) => {
      const [at, sale, total, vat, discount] = row as [string, number, number, number, number];
      if (!current || at >= end) {
        const day = dayHolding(at, current ? addDays(current.day, 1) : range.fromDay);
        current = { day, invoices: 0, returns: 0, grossSales: 0, refunds: 0, vat: 0, discounts: 0 };
        days.push(current);
        end = dayBounds(day)[1];
      }
      if (sale) {
        current.invoices += 1;
        current.grossSales += total;
        current.vat += vat;
        current.discounts += discount;
      } else {
        current.returns += 1;
        current.refunds += total;
        current.vat -= vat;
        current.discounts -= discount;
      }
    },
  );
  return days;
}

/** `days` may carry the range's `docsByDay` when the caller already has it. */
export async function salesSummary(q: Query, range: DayRange, days?: DayDocs[]): Promise<SalesSummary> {
  const bounds = reportBounds(range);
  const docs = { invoices: 0, returns: 0, grossSales: 0, refunds: 0, vat: 0, discounts: 0 };
  for (const d of days ?? (await docsByDay(q, range))) {
    docs.invoices += d.invoices;
    docs.returns += d.returns;
    docs.grossSales += d.grossSales;
    docs.refunds += d.refunds;
    docs.vat += d.vat;
    docs.discounts += d.discounts;
  }
  // Conditional sums in one pass: a GROUP BY would sort every payment of the range.
  // The range's lowest and highest invoice ids (from the date index alone) bound
  // the payments by their invoice index, so only the range's payments are read.
  const paid = (await q.get<Record<string, number | null>>(
    `SELECT ${PAYMENT_METHODS.map(
      (m) => `SUM(CASE WHEN p.method = '${m}' THEN ${SIGN} * p.amount END) AS ${m}`,
    ).join(", ")}
     FROM invoice_payments p JOIN invoices i ON i.id = p.invoice_id
     WHERE p.invoice_id BETWEEN (SELECT MIN(id) FROM invoices WHERE created_at >= ?1 AND created_at < ?2)
                            AND (SELECT MAX(id) FROM invoices WHERE created_at >= ?1 AND created_at < ?2)
       AND i.status = 'completed' AND i.created_at >= ?1 AND i.created_at < ?2`,
    bounds,
  ))!;
  const byMethod: Record<string, number> = {};
  for (const m of PAYMENT_METHODS) if (paid[m] !== null) byMethod[m] = paid[m];
  const collections = await sumAmount(q, "customer_payments", bounds, false);
  const cashCollections = await sumAmount(q, "customer_payments", bounds, true);
  const supplierPayments = await sumAmount(q, "supplier_payments", bounds, false);
  const cashSupplierPayments = await sumAmount(q, "supplier_payments", bounds, true);
  const expenses = await sumAmount(q, "expenses", bounds, false);
  const moves = (await q.get<{ drawerIn: number; drawerOut: number }>(
    `SELECT COALESCE(SUM(CASE WHEN direction = 'in' THEN amount END), 0) AS drawerIn,
       COALESCE(SUM(CASE WHEN direction = 'out' THEN amount END), 0) AS drawerOut
     FROM drawer_moves WHERE created_at >= ? AND created_at < ?`,
    bounds,
  ))!;
  const summary = {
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
    drawerIn: moves.drawerIn,
    drawerOut: moves.drawerOut,
  };
  return { ...summary, cashNet: cashNetOf(summary) };
}

/** One row per business day with a completed invoice, from `docsByDay` when given. */
export async function salesByDay(q: Query, range: DayRange, days?: DayDocs[]): Promise<DailyRow[]> {
  return (days ?? (await docsByDay(q, range))).map((d) => ({
    day: d.day,
    invoices: d.invoices,
    netSales: d.grossSales - d.refunds,
    vat: d.vat,
  }));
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

const LINE_COST = lineAmountSql("it.qty * it.unit_cost");

/**
 * Revenue and cost of goods alone, summed in SQL: with no groups to build,
 * nothing need cross into JavaScript per line. Costs a line as `lineAmount` does.
 */
export async function profit(q: Query, range: DayRange): Promise<Profit> {
  const bounds = reportBounds(range);
  const lines = (await q.get<{ revenue: number | null; cogs: number | null }>(
    `SELECT SUM(${SIGN} * it.line_total) AS revenue, SUM(${SIGN} * ${LINE_COST}) AS cogs
     FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id
     WHERE ${COMPLETED_IN_RANGE}`,
    bounds,
  ))!;
  return profitOf(lines.revenue ?? 0, lines.cogs ?? 0, await sumAmount(q, "expenses", bounds, false));
}

export function profitOf(revenue: number, cogs: number, expenses: number): Profit {
  const grossProfit = revenue - cogs;
  return {
    revenue,
    cogs,
    grossProfit,
    expenses,
    netProfit: grossProfit - expenses,
    marginBp: marginBasisPoints(grossProfit, revenue),
  };
}

/** The range's sale and return lines summed per product and VAT rate. */
export interface LineGroup {
  product_id: number;
  vat_rate: number;
  qty: number;
  revenue: number;
  cogs: number;
  vat: number;
}


/**
 * One pass over the lines of a range, from which profit, the best sellers and
 * the VAT per rate all follow: the reports screen needs all three at once.
 * The lines are folded in JavaScript as they are read: a GROUP BY would sort
 * every line of the range, and signs and costs cost more as SQL expressions.
 * Groups come out by product, then rate.
 */
export async function lineGroups(q: Query, range: DayRange): Promise<LineGroup[]> {
  const groups = new Map<number, Map<number, LineGroup>>();
  await q.each(
    `SELECT i.kind = 'sale', it.product_id, it.vat_rate, it.qty, it.line_total, it.unit_cost, it.vat_amount
     FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id
     WHERE ${COMPLETED_IN_RANGE}`,
    reportBounds(range),
    (row) => {
      const [sale, productId, vatRate, qty, lineTotal, unitCost, vat] = row as number[];
      const sign = sale ? 1 : -1;
      let rates = groups.get(productId);
      if (!rates) groups.set(productId, (rates = new Map()));
      let g = rates.get(vatRate);
      if (!g) rates.set(vatRate, (g = { product_id: productId, vat_rate: vatRate, qty: 0, revenue: 0, cogs: 0, vat: 0 }));
      g.qty += sign * qty;
      g.revenue += sign * lineTotal;
      g.cogs += sign * lineAmount(qty, unitCost);
      g.vat += sign * vat;
    },
  );
  const byKey = (a: number, b: number) => a - b;
  return [...groups.keys()].sort(byKey).flatMap((id) => {
    const rates = groups.get(id)!;
    return [...rates.keys()].sort(byKey).map((rate) => rates.get(rate)!);
  });
}

export async function profitOfGroups(q: Query, range: DayRange, groups: LineGroup[]): Promise<Profit> {
  let revenue = 0;
  let cogs = 0;
  for (const g of groups) {
    revenue += g.revenue;
    cogs += g.cogs;
  }
  return profitOf(revenue, cogs, await sumAmount(q, "expenses", reportBounds(range), false));
}

/** Orders texts as SQLite's binary collation does: by code point. */
function byCodePoint(a: string, b: string): number {
  const x = Array.from(a);
  const y = Array.from(b);
  for (let k = 0; k < Math.min(x.length, y.length); k++) {
    const d = x[k].codePointAt(0)! - y[k].codePointAt(0)!;
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

/** Best sellers by revenue, then quantity, then name; a product returned as often as sold drops out. */
export async function topOfGroups(q: Query, groups: LineGroup[], limit: number): Promise<TopProduct[]> {
  const perProduct = new Map<number, { qty: number; revenue: number; profit: number }>();
  for (const g of groups) {
    const p = perProduct.get(g.product_id) ?? { qty: 0, revenue: 0, profit: 0 };
    p.qty += g.qty;
    p.revenue += g.revenue;
    p.profit += g.revenue - g.cogs;
    perProduct.set(g.product_id, p);
  }
  const ranked = [...perProduct]
    .filter(([, p]) => p.qty > 0)
    .sort(([, a], [, b]) => b.revenue - a.revenue || b.qty - a.qty);
  if (ranked.length === 0 || limit <= 0) return [];
  // Names decide only among ties, so only the products up to the last place's tie need one.
  const last = ranked[Math.min(limit, ranked.length) - 1][1];
  const candidates = ranked.filter(([, p]) => p.revenue > last.revenue || (p.revenue === last.revenue && p.qty >= last.qty));
  const names = new Map(
    (
      await q.all<{ id: number; name: string; name_en: string }>(
        "SELECT id, COALESCE(NULLIF(name_ar, ''), name) AS name, name AS name_en FROM products WHERE id IN (SELECT value FROM json_each(?))",
        [JSON.stringify(candidates.map(([id]) => id))],
      )
    ).map((r) => [r.id, r]),
  );
  return candidates
    .filter(([id]) => names.has(id))
    .map(([id, p]) => ({ product_id: id, name: names.get(id)!.name, name_en: names.get(id)!.name_en, qty: p.qty, revenue: p.revenue, profit: p.profit }))
    .sort((a, b) => b.revenue - a.revenue || b.qty - a.qty || byCodePoint(a.name, b.name))
    .slice(0, limit);
}

export function vatOfGroups(groups: LineGroup[]): VatRow[] {
  const perRate = new Map<number, VatRow>();
  for (const g of groups) {
    const r = perRate.get(g.vat_rate) ?? { vat_rate: g.vat_rate, taxable: 0, vat: 0 };
    r.taxable += g.revenue;
    r.vat += g.vat;
    perRate.set(g.vat_rate, r);
  }
  return [...perRate.values()].sort((a, b) => a.vat_rate - b.vat_rate);
}

export async function topProducts(q: Query, range: DayRange, limit: number): Promise<TopProduct[]> {
  return topOfGroups(q, await lineGroups(q, range), limit);
}

export async function vatByRate(q: Query, range: DayRange): Promise<VatRow[]> {
  return vatOfGroups(await lineGroups(q, range));
}

/**
 * What the stock on hand is worth at cost; negative stock is worth nothing.
 * Every active product comes back, so the rows travel as one JSON text: far
 * cheaper than reading thousands of rows one by one.
 */
export async function stockValue(q: Query): Promise<StockValueRow[]> {
  const row = await q.get<{ rows: string }>(
    `SELECT json_group_array(json_object('id', id, 'sku', sku, 'name', COALESCE(NULLIF(name_ar, ''), name), 'name_en', name,
       'unit', unit, 'stock_qty', stock_qty, 'price_cost', price_cost, 'price_sell', price_sell,
       'value', ${lineAmountSql("MAX(stock_qty, 0) * price_cost")})) AS rows
     FROM products
     WHERE active = 1 AND unit <> 'service'`,
  );
  const rows = JSON.parse(row!.rows) as StockValueRow[];
  return rows.sort((a, b) => b.value - a.value || a.id - b.id);
}
