// What the shop's figures cost on a stored shop, the same code in every
// engine (bench/lib/engines.ts): opening the image, readying what the
// services derive from it (the running totals and the search index), then
// the reports of a month and of a year, the dashboard and product searches
// as the till makes them. The image holds a manager named "bench" and the
// year starting at business day `yearFrom`.
import "../../web/src/api";
import type { Actor } from "../../web/src/core/base";
import { openDatabase } from "../../web/src/core/db";
import { dispatch } from "../../web/src/core/ops";
import { buildProductIndex } from "../../web/src/services/catalog";
import { buildRunningTotals } from "../../web/src/services/reports";
import { dropRunningTotals } from "../../web/src/services/reports/running_totals";
import type { Figure, SuiteOptions } from "./engines";

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1];

async function timeRuns(runs: number, work: (i: number) => Promise<unknown>): Promise<number> {
  await work(-1);
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work(i);
    times.push(performance.now() - start);
  }
  return median(times);
}

export async function run(image: Uint8Array, options: SuiteOptions): Promise<Figure[]> {
  const { yearFrom, yearTo, monthFrom, monthTo } = options as Record<string, string>;
  const figures: Figure[] = [];
  let start = performance.now();
  await openDatabase().then((empty) => empty.close());
  figures.push({ label: "load the engine", ms: performance.now() - start });
  start = performance.now();
  const db = await openDatabase({ data: image });
  figures.push({ label: "open the image", ms: performance.now() - start });
  start = performance.now();
  await buildRunningTotals(db);
  figures.push({ label: "running totals ready (stored)", ms: performance.now() - start, aim: 5000 });
  start = performance.now();
  await buildProductIndex(db);
  figures.push({ label: "search index ready", ms: performance.now() - start, aim: 5000 });

  const actor = (await db.get<Actor>("SELECT id, username, display_name, role, active FROM users WHERE username = 'bench'"))!;
  const call = (name: string, arg: unknown) => dispatch(db, { actor, clock: () => new Date(`${yearTo}T08:00:00.000Z`) }, name, arg);
  const year = { fromDay: yearFrom, toDay: yearTo };
  const month = { fromDay: monthFrom, toDay: monthTo };
  const dashboard = { today: { fromDay: yearTo, toDay: yearTo }, week: { fromDay: monthTo, toDay: yearTo }, month };
  figures.push({ label: "reports, one month", ms: await timeRuns(7, () => call("reports", month)), aim: 50 });
  figures.push({ label: "reports, one year", ms: await timeRuns(5, () => call("reports", year)), aim: 100 });
  figures.push({ label: "dashboard", ms: await timeRuns(9, () => call("dashboard", dashboard)), aim: 16 });
  const rare = ["q0", "q5", "x3", "x9", "zq"];
  figures.push({
    label: "search, a rare 2-letter text",
    ms: await timeRuns(10, (i) => call("listProducts", { search: rare[(i + rare.length) % rare.length], limit: 12 })),
    aim: 16,
  });
  const common = ["ea", "il", "ar", "ic"];
  figures.push({
    label: "search, a common 2-letter text",
    ms: await timeRuns(10, (i) => call("listProducts", { search: common[(i + common.length) % common.length], limit: 12 })),
  });
  // The engine alone: one plain query over every invoice line.
  figures.push({
    label: "engine: sum over every line",
    ms: await timeRuns(3, () => db.get("SELECT SUM(qty * unit_cost), COUNT(*) FROM invoice_items")),
  });
  await db.close();

  // Once after an upgrade from a version without them: built from the documents.
  const old = await openDatabase({ data: image });
  await old.tx(dropRunningTotals);
  start = performance.now();
  await buildRunningTotals(old);
  figures.push({ label: "running totals built (once, after an upgrade)", ms: performance.now() - start });
  await old.close();
  return figures;
}
