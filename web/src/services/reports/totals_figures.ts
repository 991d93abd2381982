// The report figures read from the running totals: the same figures as the
// plain queries of figures.ts (which stay the reference), at the cost of the
// range's days and months rather than of its documents. Only the best sellers
// read raw lines, for the part months at a range's edges, and of the whole
// months only their top.
import type { Query } from "../../core/db";
import { addDays, addMonths } from "../../core/units";
import { cashNetOf, lineGroups, PAYMENT_METHODS, profitOf, reportBounds, topOfGroups } from "./figures";
import type { DailyRow, DayRange, LineGroup, Profit, SalesSummary, TopProduct, VatRow } from "./figures";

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

/** One list of the threshold algorithm below: products by revenue, highest first, read a prefix at a time. */
interface RankedList {
  /** The first `depth` products (fewer when the list ends), with their revenue. */
  prefix(depth: number): Promise<{ ids: number[]; last: number; ended: boolean }>;
}

/** A whole month's products by revenue, read from the ranked index of the totals. */
function monthList(q: Query, month: string): RankedList {
  return {
    async prefix(depth) {
      const rows = await q.all<{ product_id: number; revenue: number }>(
        "SELECT product_id, revenue FROM rt_month_product WHERE month = ? ORDER BY revenue DESC LIMIT ?",
        [month, depth],
      );
      return { ids: rows.map((r) => r.product_id), last: rows.length ? rows[rows.length - 1].revenue : 0, ended: rows.length < depth };
    },
  };
}

/** The products of a part month summed from its lines, as a list in memory. */
function edgeList(groups: LineGroup[]): { list: RankedList; totals: Map<number, LineGroup> } {
  const totals = new Map<number, LineGroup>();
  for (const g of groups) {
    const t = totals.get(g.product_id) ?? { product_id: g.product_id, vat_rate: 0, qty: 0, revenue: 0, cogs: 0, vat: 0 };
    t.qty += g.qty;
    t.revenue += g.revenue;
    t.cogs += g.cogs;
    totals.set(g.product_id, t);
  }
  const ranked = [...totals.values()].sort((a, b) => b.revenue - a.revenue);
  return {
    totals,
    list: {
      async prefix(depth) {
        const part = ranked.slice(0, depth);
        return { ids: part.map((t) => t.product_id), last: part.length ? part[part.length - 1].revenue : 0, ended: part.length < depth };
      },
    },
  };
}

/** Past this many rows read from the lists, the whole months are summed in one pass instead. */
const MAX_RANKED_ROWS = 20_000;

/**
 * The best sellers of a range from the totals, reading only the top of each
 * whole month (Fagin's threshold algorithm): the lists (each month by
 * revenue, and each part month at the edges from its lines) are read a
 * prefix at a time, and every product seen is summed over the whole range.
 * A product not seen in any prefix earns at most the sum of the lists' last
 * revenues read (an absent one counts 0), so once the `limit`-th best seen
 * earns more than that, no other product can reach or tie the places: they
 * are the best sellers, exactly as from every line. Where sales spread so
 * evenly that the prefixes grow long, the months are summed whole.
 */
export async function topFromTotals(
  q: Query,
  range: DayRange,
  limit: number,
  firstDepth = 2 * limit,
  maxRankedRows = MAX_RANKED_ROWS,
): Promise<TopProduct[]> {
  reportBounds(range);
  const { months, edges } = splitByMonths(range);
  const lists: RankedList[] = [];
  const edgeTotals: Map<number, LineGroup>[] = [];
  if (months) for (let m = months[0]; m <= months[1]; m = addMonths(`${m}-01`, 1).slice(0, 7)) lists.push(monthList(q, m));
  for (const edge of edges) {
    const { list, totals } = edgeList(await lineGroups(q, edge));
    lists.push(list);
    edgeTotals.push(totals);
  }
  const known = new Map<number, LineGroup>();
  for (let depth = Math.max(1, firstDepth); ; depth *= 4) {
    if (months && depth * lists.length > maxRankedRows) {
      return topOfGroups(q, await rangeTotalsOf(q, months, edgeTotals, null), limit);
    }
    const fresh = new Set<number>();
    let bound = 0;
    let ended = true;
    for (const list of lists) {
      const prefix = await list.prefix(depth);
      for (const id of prefix.ids) if (!known.has(id)) fresh.add(id);
      if (!prefix.ended) {
        ended = false;
        bound += Math.max(prefix.last, 0);
      }
    }
    for (const g of await rangeTotalsOf(q, months, edgeTotals, [...fresh])) known.set(g.product_id, g);
    const groups = [...known.values()];
    const ranked = groups.filter((g) => g.qty > 0).sort((a, b) => b.revenue - a.revenue);
    if (ended || (ranked.length >= limit && ranked[limit - 1].revenue > bound)) return topOfGroups(q, groups, limit);
  }
}

/**
 * The products' quantities, revenue and cost over the whole months and the
 * edges, as groups for `topOfGroups`: of `ids`, or of every product (null).
 */
async function rangeTotalsOf(q: Query, months: [string, string] | null, edges: Map<number, LineGroup>[], ids: number[] | null): Promise<LineGroup[]> {
  const totals = new Map<number, LineGroup>();
  const add = (g: { product_id: number; qty: number; revenue: number; cogs: number }) => {
    const t = totals.get(g.product_id) ?? { product_id: g.product_id, vat_rate: 0, qty: 0, revenue: 0, cogs: 0, vat: 0 };
    t.qty += g.qty;
    t.revenue += g.revenue;
    t.cogs += g.cogs;
    totals.set(g.product_id, t);
  };
  if (months && (ids === null || ids.length)) {
    const chosen = ids === null ? "" : "AND product_id IN (SELECT value FROM json_each(?))";
    await q.each(
      `SELECT product_id, SUM(qty), SUM(revenue), SUM(cogs) FROM rt_month_product
       WHERE month BETWEEN ? AND ? ${chosen} GROUP BY product_id`,
      ids === null ? months : [...months, JSON.stringify(ids)],
      (row) => {
        const [product_id, qty, revenue, cogs] = row as number[];
        add({ product_id, qty, revenue, cogs });
      },
    );
  }
  for (const edge of edges) {
    for (const g of ids === null ? edge.values() : ids.map((id) => edge.get(id))) if (g) add(g);
  }
  return [...totals.values()];
}
