// Report and dashboard speed on a busy shop: a year at 30,000 invoices a month
// (about 100,000 lines a month), queried for its last month and for the whole
// year. Prints median times; never fails. BENCH_INVOICES_PER_MONTH changes the
// load; BENCH_EXTRA_SQL runs on the seeded database first, to try an index or
// a pragma (for example "CREATE INDEX x ON invoice_payments(invoice_id)").
import { dispatch } from "../web/src/core/ops";
import "../web/src/api";
import { docsByDay, lineGroups, profit, salesSummary, stockValue } from "../web/src/services/reports/figures";
import { openBenchShop } from "./lib/bench_shop";
import { median } from "./lib/timing";

const PER_MONTH = Number(process.env.BENCH_INVOICES_PER_MONTH ?? 30_000);
const MONTHS = 12;
const INVOICES = PER_MONTH * MONTHS;
const PRODUCTS = 3_000;
const START = "2024-03-31T20:00:00.000Z"; // business day 2024-04-01
const SECONDS_PER_INVOICE = (365 * 86400) / INVOICES;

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
  await db.tx(async (q) => {
    await q.exec(`
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PRODUCTS})
      INSERT INTO products (sku, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold)
      SELECT printf('P%06d', i), 'Product ' || i, CASE WHEN i % 2 = 0 THEN 'منتج ' || i END,
             CASE WHEN i % 50 = 0 THEN 'service' WHEN i % 7 = 0 THEN 'kg' ELSE 'pcs' END,
             500 + (i % 4000), 300 + (i % 2500), CASE WHEN i % 10 = 0 THEN 0 ELSE 500 END,
             (i % 40 - 5) * 1000, CASE WHEN i % 9 = 0 THEN 10000 ELSE 0 END
      FROM n;

      -- One document in 25 is a return, one in 100 is void; 3 or 4 lines each.
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${INVOICES})
      INSERT INTO invoices (number, kind, user_id, subtotal, discount, vat_total, total, paid, status, created_at)
      SELECT printf('DOC-%07d', i), CASE WHEN i % 25 = 0 THEN 'return' ELSE 'sale' END, ${userId},
             4000, 100, 195, 4095, 4095, CASE WHEN i % 100 = 1 THEN 'void' ELSE 'completed' END,
             strftime('%Y-%m-%dT%H:%M:%fZ', '${START}', '+' || CAST(i * ${SECONDS_PER_INVOICE} AS INTEGER) || ' seconds')
      FROM n;

      WITH k(line) AS (VALUES (1), (2), (3), (4))
      INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, unit_cost, discount, vat_rate, vat_amount, line_total)
      SELECT i.id, 1 + (i.id * 7 + k.line * 13) % ${PRODUCTS}, 'Item', 1000 + (k.line - 1) * 250, 1000, 600 + k.line,
             25, CASE WHEN k.line = 4 THEN 0 ELSE 500 END, CASE WHEN k.line = 4 THEN 0 ELSE 49 END, 975
      FROM invoices i JOIN k ON k.line <= 3 + (i.id % 3 = 0);

      INSERT INTO invoice_payments (invoice_id, method, amount)
      SELECT id, CASE id % 20 WHEN 0 THEN 'mobile' WHEN 1 THEN 'card' WHEN 2 THEN 'card' WHEN 3 THEN 'card' WHEN 4 THEN 'card'
                 WHEN 5 THEN 'card' ELSE 'cash' END, total FROM invoices;

      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${MONTHS * 40})
      INSERT INTO expenses (category, amount, user_id, created_at)
      SELECT 'rent', 1000 + i, ${userId}, strftime('%Y-%m-%dT%H:%M:%fZ', '${START}', '+' || (i * 18 * 3600) || ' seconds') FROM n;
    `);
  });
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

  const clock = () => new Date("2025-03-31T08:00:00.000Z");
  const call = (name: string, arg: unknown) => dispatch(db, { actor, clock }, name, arg);
  const month = { fromDay: "2025-03-01", toDay: "2025-03-31" };
  const year = { fromDay: "2024-04-01", toDay: "2025-03-31" };
  const monthCount = (await db.get<{ n: number }>(
    "SELECT COUNT(*) AS n FROM invoices WHERE created_at >= '2025-02-28T20:00:00.000Z' AND created_at < '2025-03-31T20:00:00.000Z'",
  ))!.n;
  console.log(`last month holds ${monthCount} invoices`);

  await time("reports, one month", 9, 200, () => call("reports", month));
  await time("dashboard, month to date", 9, 200, () =>
    call("dashboard", { today: { fromDay: "2025-03-31", toDay: "2025-03-31" }, week: { fromDay: "2025-03-25", toDay: "2025-03-31" }, month }),
  );
  await time("reports, one year", 5, 2000, () => call("reports", year));
  await time("dashboard, a year as its month", 5, 2000, () =>
    call("dashboard", { today: { fromDay: "2025-03-31", toDay: "2025-03-31" }, week: { fromDay: "2025-03-25", toDay: "2025-03-31" }, month: year }),
  );
  // Where the month's time goes, figure by figure (salesSummary given its days: payments and sums alone).
  const days = await docsByDay(db, month);
  await time("  month: lines by product and rate", 5, undefined, () => lineGroups(db, month));
  await time("  month: invoices by day", 5, undefined, () => docsByDay(db, month));
  await time("  month: payments and cash sums", 5, undefined, () => salesSummary(db, month, days));
  await time("  month: profit alone (dashboard)", 5, undefined, () => profit(db, month));
  await time("  stock value", 5, undefined, () => stockValue(db));
  await db.close();
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
