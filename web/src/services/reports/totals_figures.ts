// The report figures read from the running totals: the same figures as the
// plain queries of figures.ts (which stay the reference), at the cost of the
// range's days and months rather than of its documents. Only the best sellers
// read raw lines, for the part months at a range's edges.
import type { Query } from "../../core/db";
import { addDays, addMonths } from "../../core/units";
import { cashNetOf, lineGroups, PAYMENT_METHODS, profitOf, reportBounds } from "./figures";
import type { DailyRow, DayRange, LineGroup, Profit, SalesSummary, VatRow } from "./figures";

const IN_RANGE = "day >= ? AND day <= ?";
const days = (range: DayRange) => (reportBounds(range), [range.fromDay, range.toDay]);

export async function summaryFromTotals(q: Query, range: DayRange): Promise<SalesSummary> {
  const params = days(range);
  const t = (await q.get<Record<string, number>>(
    `SELECT COALESCE(SUM(invoices), 0) AS invoices, COALESCE(SUM(returns), 0) AS returns,
       COALESCE(SUM(gross), 0) AS gross, COALESCE(SUM(refunds), 0) AS refunds,
       COALESCE(SUM(vat), 0) AS vat, COALESCE(SUM(discounts), 0) AS discounts,
       COALESCE(SUM(collections), 0) AS collections, COALESCE(SUM(cash_collections), 0) AS cash_collections,
       COALESCE(SUM(supplier_payments), 0) AS supplier_payments,
       COALESCE(SUM(cash_supplier_payments), 0) AS cash_supplier_payments,
       COALESCE(SUM(expenses), 0) AS expenses,
       COALESCE(SUM(drawer_in), 0) AS drawer_in, COALESCE(SUM(drawer_out), 0) AS drawer_out
     FROM rt_day WHERE ${IN_RANGE}`,
    params,
  ))!;
  const methods = await q.all<{ method: string; amount: number }>(
    `SELECT method, SUM(amount) AS amount FROM rt_day_method WHERE ${IN_RANGE} GROUP BY method HAVING SUM(n) > 0`,
    params,
  );
  const found = new Map(methods.map((m) => [m.method, m.amount]));
  const byMethod: Record<string, number> = {};
  for (const m of PAYMENT_METHODS) if (found.has(m)) byMethod[m] = found.get(m)!;
  const summary = {
    invoices: t.invoices,
    returns: t.returns,
    grossSales: t.gross,
    refunds: t.refunds,
    netSales: t.gross - t.refunds,
    vat: t.vat,
    discounts: t.discounts,
    byMethod,
    collections: t.collections,
    cashCollections: t.cash_collections,
    supplierPayments: t.supplier_payments,
    cashSupplierPayments: t.cash_supplier_payments,
    expenses: t.expenses,
    drawerIn: t.drawer_in,
    drawerOut: t.drawer_out,
  };
  return { ...summary, cashNet: cashNetOf(summary) };
}

export function dailyFromTotals(q: Query, range: DayRange): Promise<DailyRow[]> {
  return q.all<DailyRow>(
    `SELECT day, invoices, gross - refunds AS netSales, vat FROM rt_day
     WHERE ${IN_RANGE} AND invoices + returns > 0 ORDER BY day`,
    days(range),
  );
}

export async function profitFromTotals(q: Query, range: DayRange): Promise<Profit> {
  const t = (await q.get<{ revenue: number; cogs: number; expenses: number }>(
    `SELECT COALESCE(SUM(revenue), 0) AS revenue, COALESCE(SUM(cogs), 0) AS cogs, COALESCE(SUM(expenses), 0) AS expenses
     FROM rt_day WHERE ${IN_RANGE}`,
    days(range),
  ))!;
  return profitOf(t.revenue, t.cogs, t.expenses);
}

export function vatFromTotals(q: Query, range: DayRange): Promise<VatRow[]> {
  return q.all<VatRow>(
    `SELECT vat_rate, SUM(taxable) AS taxable, SUM(vat) AS vat FROM rt_day_rate
     WHERE ${IN_RANGE} GROUP BY vat_rate HAVING SUM(n) > 0 ORDER BY vat_rate`,
    days(range),
  );
}

/** The whole months a range covers, and the part months at its edges as day ranges. */
export function splitByMonths(range: DayRange): { months: [string, string] | null; edges: DayRange[] } {
  const { fromDay, toDay } = range;
  if (fromDay > toDay) return { months: null, edges: [] };
  const firstFull = fromDay.endsWith("-01") ? fromDay : addMonths(fromDay.slice(0, 8) + "01", 1);
  const lastEnd = addDays(addMonths(toDay.slice(0, 8) + "01", 1), -1);
  // The first day after the last whole month.
  const afterFull = toDay === lastEnd ? addDays(toDay, 1) : toDay.slice(0, 8) + "01";
  if (firstFull >= afterFull) return { months: null, edges: [range] };
  const edges: DayRange[] = [];
  if (fromDay < firstFull) edges.push({ fromDay, toDay: addDays(firstFull, -1) });
  if (afterFull <= toDay) edges.push({ fromDay: afterFull, toDay });
  return { months: [firstFull.slice(0, 7), addDays(afterFull, -1).slice(0, 7)], edges };
}

/**
 * The range's sold and returned quantities, revenue and cost per product, as
 * groups for `topOfGroups` (which needs no VAT rate): whole months from the
 * totals, the edges from their lines.
 */
export async function productGroupsFromTotals(q: Query, range: DayRange): Promise<LineGroup[]> {
  reportBounds(range);
  const { months, edges } = splitByMonths(range);
  const groups: LineGroup[] = [];
  if (months) {
    groups.push(
      ...(await q.all<LineGroup>(
        `SELECT product_id, 0 AS vat_rate, SUM(qty) AS qty, SUM(revenue) AS revenue, SUM(cogs) AS cogs, 0 AS vat
         FROM rt_month_product WHERE month >= ? AND month <= ? GROUP BY product_id`,
        months,
      )),
    );
  }
  for (const edge of edges) groups.push(...(await lineGroups(q, edge)));
  return groups;
}
