// Report and dashboard speed on a busy shop: a year at 30,000 invoices a month
// (about 100,000 lines a month), queried for its last month and for the whole
// year, from the running totals and from the plain queries they replace (which
// stay the reference). The stored shop is then opened again to time the
// background build of the totals: its total and its longest slice, which is
// how long it holds the database at once. Prints median times; never fails.
// BENCH_INVOICES_PER_MONTH changes the load; BENCH_EXTRA_SQL runs on the
// seeded database first, to try an index or a pragma.
import { openDatabase } from "../web/src/core/db";
import { dispatch } from "../web/src/core/ops";
import "../web/src/api";
import { docsByDay, lineGroups, profit, salesByDay, salesSummary, stockValue, topOfGroups, vatOfGroups } from "../web/src/services/reports/figures";
import { buildRunningTotals, totalsReady } from "../web/src/services/reports/running_totals";
import { openBenchShop, seedSalesHistory } from "./lib/bench_shop";
import { median, sliceTimer } from "./lib/timing";

const PER_MONTH = Number(process.env.BENCH_INVOICES_PER_MONTH ?? 30_000);
const MONTHS = 12;
const PRODUCTS = Number(process.env.BENCH_PRODUCTS ?? 3_000);
const START = "2024-03-31T20:00:00.000Z"; // business day 2024-04-01

async function time(label: string, runs: number, aimMs: number | undefined, run: () => Promise<unknown>): Promise<void> {
  await run(); // warm-up
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  const m = median(times);
  const aim = aimMs === undefined ? "" : `; aim ${aimMs} ms: ${m <= aimMs ? "within" : "MISSES"}`;
  console.log(`${label.padEnd(34)} median ${m.toFixed(1).padStart(8)} ms  (${runs} runs${aim})`);
}

async function main(): Promise<void> {
  const { db, actor } = await openBenchShop();
  const userId = actor.id;

  const seedStart = performance.now();
  await seedSalesHistory(db, userId, { products: PRODUCTS, invoicesPerMonth: PER_MONTH, months: MONTHS, start: START });
  const counts = (await db.get<{ invoices: number; lines: number }>(
    "SELECT (SELECT COUNT(*) FROM invoices) AS invoices, (SELECT COUNT(*) FROM invoice_items) AS lines",
  ))!;
  console.log(
    `seeded ${counts.invoices} invoices, ${counts.lines} lines, ${PRODUCTS} products in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`,
  );

  const extra = process.env.BENCH_EXTRA_SQL;
  if (extra) {
    await db.exec(extra);
    console.log(`with: ${extra}`);
  }

  // The stored shop opened again: the build of its running totals in slices.
  const image = await db.snapshot();
  await db.close();
  const live = await openDatabase({ data: image });
  const { slices, schedule } = sliceTimer();
  const buildStart = performance.now();
  await buildRunningTotals(live, { schedule });
  console.log(
    `running totals built in ${((performance.now() - buildStart) / 1000).toFixed(1)} s, ${slices.length} slices, ` +
      `median ${median(slices).toFixed(1)} ms, longest ${Math.max(...slices).toFixed(1)} ms holding the database; ready: ${await live.tx(totalsReady)}`,
  );

  const clock = () => new Date("2025-03-31T08:00:00.000Z");
  const call = (name: string, arg: unknown) => dispatch(live, { actor, clock }, name, arg);
  const month = { fromDay: "2025-03-01", toDay: "2025-03-31" };
  const year = { fromDay: "2024-04-01", toDay: "2025-03-31" };
  const part = { fromDay: "2025-03-01", toDay: "2025-03-20" };
  const monthCount = (await live.get<{ n: number }>(
    "SELECT COUNT(*) AS n FROM invoices WHERE created_at >= '2025-02-28T20:00:00.000Z' AND created_at < '2025-03-31T20:00:00.000Z'",
  ))!.n;
  console.log(`last month holds ${monthCount} invoices`);
  const dashboardOf = (m: typeof month) => ({ today: { fromDay: "2025-03-31", toDay: "2025-03-31" }, week: { fromDay: "2025-03-25", toDay: "2025-03-31" }, month: m });

  await time("reports, one month", 9, 200, () => call("reports", month));
  await time("reports, 20 days (raw lines for the best sellers)", 9, 200, () => call("reports", part));
  await time("dashboard, month to date", 9, 200, () => call("dashboard", dashboardOf(part)));
  await time("reports, one year", 9, 100, () => call("reports", year));
  await time("dashboard, a year as its month", 9, 100, () => call("dashboard", dashboardOf(year)));
  for (const [label, range] of [["month", month], ["year", year]] as const) {
    const same = JSON.stringify(await call("reports", range)) === JSON.stringify(await live.tx((q) => plainReports(q, range)));
    console.log(`  ${label}: the totals give the plain queries' figures: ${same ? "yes" : "NO"}`);
  }
  // The plain queries, the reference (what the reports cost before the totals).
  await time("plain queries: reports, one month", 5, undefined, () => live.tx((q) => plainReports(q, month)));
  await time("plain queries: reports, one year", 3, undefined, () => live.tx((q) => plainReports(q, year)));
  await time("plain queries: profit alone, one year", 3, undefined, () => live.tx((q) => profit(q, year)));
  const days = await docsByDay(live, month);
  await time("  month: lines by product and rate", 5, undefined, () => lineGroups(live, month));
  await time("  month: invoices by day", 5, undefined, () => docsByDay(live, month));
  await time("  month: payments and cash sums", 5, undefined, () => salesSummary(live, month, days));
  await time("  stock value", 5, undefined, () => stockValue(live));
  await live.close();
}

/** The reports operation's figures from the documents alone. */
async function plainReports(q: Parameters<typeof lineGroups>[0], range: { fromDay: string; toDay: string }) {
  const lines = await lineGroups(q, range);
  const days = await docsByDay(q, range);
  return {
    summary: await salesSummary(q, range, days),
    daily: await salesByDay(q, range, days),
    prof: await profit(q, range),
    top: await topOfGroups(q, lines, 50),
    stock: await stockValue(q),
    vat: vatOfGroups(lines),
  };
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
