// The reports screen's and the dashboard's figures, each in one call.
import type { OpContext } from "../../core/ops/types";
import { expiringSoon, indexedStockValue, lowStockProducts } from "../catalog";
import { openDrawers } from "../shifts";
import {
  docsByDay,
  lineGroups,
  profit,
  profitOfGroups,
  reportBounds,
  salesByDay,
  salesSummary,
  stockValue,
  topOfGroups,
  vatOfGroups,
} from "./figures";
import type { DayRange } from "./figures";
import { totalsReady } from "./running_totals";
import {
  dailyFromTotals,
  profitFromTotals,
  summaryFromTotals,
  topFromTotals,
  vatFromTotals,
} from "./totals_figures";

const TOP_LIMIT = 50;

function dayRange(value: unknown): DayRange {
  reportBounds(value); // refuses days that are not real dates
  const r = value as DayRange;
  return { fromDay: r.fromDay, toDay: r.toDay };
}

export async function reports(ctx: OpContext, arg: unknown) {
  const range = dayRange(arg);
  const { q } = ctx;
  const withProfit = ctx.granted?.has("reports.profit") === true;
  if (await totalsReady(q)) {
    return {
      summary: await summaryFromTotals(q, range),
      daily: await dailyFromTotals(q, range),
      prof: withProfit ? await profitFromTotals(q, range) : null,
      top: await topFromTotals(q, range, TOP_LIMIT),
      stock: (await indexedStockValue(q)) ?? (await stockValue(q)),
      vat: await vatFromTotals(q, range),
    };
  }
  // Until the running totals are built, the documents themselves answer.
  const lines = await lineGroups(q, range);
  const days = await docsByDay(q, range);
  return {
    summary: await salesSummary(q, range, days),
    daily: await salesByDay(q, range, days),
    prof: withProfit ? await profitOfGroups(q, range, lines) : null,
    top: await topOfGroups(q, lines, TOP_LIMIT),
    stock: (await indexedStockValue(q)) ?? (await stockValue(q)),
    vat: vatOfGroups(lines),
  };
}

export async function dashboard(ctx: OpContext, arg: unknown) {
  const a = (arg ?? {}) as Record<string, unknown>;
  const today = dayRange(a.today);
  const week = dayRange(a.week);
  const month = dayRange(a.month);
  const { q } = ctx;
  const withProfit = ctx.granted?.has("reports.profit") === true;
  const fast = await totalsReady(q);
  return {
    today: fast ? await summaryFromTotals(q, today) : await salesSummary(q, today),
    week: fast ? await dailyFromTotals(q, week) : await salesByDay(q, week),
    month: withProfit ? (fast ? await profitFromTotals(q, month) : await profit(q, month)) : null,
    low: await lowStockProducts(q),
    expiring: await expiringSoon(ctx),
    drawers: await openDrawers(q, ctx.clock()),
  };
}
