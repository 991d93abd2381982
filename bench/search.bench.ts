// Product search at shop scale: every two-letter pair seen in the catalogue's
// names and 20 rare ones, at 50,000, 100,000 and 200,000 products, through
// the listProducts operation as the till calls it (limit 12), from the
// in-memory index; deep pages; Arabic searches; the index's build (total and
// longest slice holding the database); and the plain query it replaces, for
// the rare pairs. Prints median, p95 and max; never fails.
import { openDatabase } from "../web/src/core/db";
import { dispatch } from "../web/src/core/ops";
import "../web/src/api";
import { buildProductIndex } from "../web/src/services/catalog";
import { listProductsByQuery } from "../web/src/services/catalog/product_queries";
import { NAME_WORDS_SQL, openBenchShop } from "./lib/bench_shop";
import { sliceTimer } from "./lib/timing";

const SIZES = (process.env.BENCH_PRODUCTS ?? "50000,100000,200000").split(",").map(Number);

function figures(label: string, times: number[]): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (f: number) => sorted[Math.min(sorted.length - 1, Math.floor(f * sorted.length))];
  console.log(
    `${label.padEnd(52)} median ${at(0.5).toFixed(2).padStart(7)} ms   p95 ${at(0.95).toFixed(2).padStart(7)} ms   max ${sorted[sorted.length - 1].toFixed(2).padStart(7)} ms   (${times.length})`,
  );
}

async function timeEach<T>(items: T[], run: (item: T) => Promise<unknown>): Promise<number[]> {
  const times: number[] = [];
  for (const item of items) {
    const start = performance.now();
    await run(item);
    times.push(performance.now() - start);
  }
  return times;
}

async function bench(size: number): Promise<void> {
  const shop = await openBenchShop();
  const { actor } = shop;
  const seedStart = performance.now();
  await shop.db.tx(async (q) => {
    // Names from a few words, a number and a code of two rarer letters, in both languages.
    await q.exec(`
      ${NAME_WORDS_SQL}
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${size})
      INSERT INTO products (sku, barcode, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, active)
      SELECT printf('P%06d', i), printf('629%010d', i),
             a.w || ' ' || b.w || ' ' || char(106 + i % 17, 113 + (i / 17) % 10) || ' ' || i, a.ar || ' ' || b.ar,
             'pcs', 100 + (i % 5000), 80, 500, 1000, i % 41 <> 0
      FROM n JOIN words a ON a.n = i % 16 JOIN words b ON b.n = (i / 16) % 16;
      DROP TABLE words;
      -- 20 pairs that one product each holds ("q" or "x" before a digit occurs nowhere else).
      WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < 9)
      INSERT INTO products (sku, name, unit, price_sell) SELECT 'R' || l || k, 'Spare ' || l || k, 'pcs', 100
      FROM d JOIN (SELECT 'q' AS l UNION ALL SELECT 'x') ;
    `);
  });
  console.log(`\n${size} products seeded in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`);

  // The stored catalogue opened again, as after a start: the index's build timed slice by slice.
  const image = await shop.db.snapshot();
  await shop.db.close();
  const db = await openDatabase({ data: image });
  const { slices, schedule } = sliceTimer();
  const buildStart = performance.now();
  await buildProductIndex(db, { schedule });
  figures(`index build: ${((performance.now() - buildStart) / 1000).toFixed(2)} s in total; per slice`, slices);

  const names = await db.all<{ name: string }>("SELECT name FROM products");
  const seen = new Map<string, number>();
  for (const { name } of names) {
    const low = name.toLowerCase();
    const pairs = new Set<string>();
    for (let k = 0; k + 2 <= low.length; k++) pairs.add(low.slice(k, k + 2));
    for (const p of pairs) seen.set(p, (seen.get(p) ?? 0) + 1);
  }
  const pairs = [...seen.keys()].filter((p) => p.trim().length === 2);
  const rare = ["q", "x"].flatMap((l) => Array.from({ length: 10 }, (_, k) => `${l}${k}`));
  const call = (arg: unknown) => dispatch(db, { actor, clock: () => new Date() }, "listProducts", arg);
  await call({ search: "ea", limit: 12 }); // warm-up

  figures(`every 2-letter pair seen (${pairs.length})`, await timeEach(pairs, (search) => call({ search, limit: 12 })));
  figures(`20 rare pairs, one product each (q0…x9)`, await timeEach(rare, (search) => call({ search, limit: 12 })));
  figures("pairs seen nowhere (q!, #!, %_)", await timeEach(["q!", "#!", "%_", "q!", "#!", "%_"], (search) => call({ search, limit: 12 })));
  figures("deep page: a common pair, offset 5,000", await timeEach(pairs.slice(0, 20), (search) => call({ search, limit: 12, offset: 5000 })));
  figures("deep page: the whole list, its last 12", await timeEach([0, 1, 2, 3, 4], () => call({ search: "", limit: 12, offset: size - 12 })));
  const arabic = ["حل", "خب", "قه", "سك", "اي", "شأ", "مآ", "ز ", "ته", "عس"];
  figures("Arabic pairs, across spellings", await timeEach([...arabic, ...arabic], (search) => call({ search, limit: 12 })));
  figures(
    "plain query it replaces: the 20 rare pairs",
    await timeEach(rare, (search) => db.tx((q) => listProductsByQuery(q, { limit: 12 }, search))),
  );
  figures(
    "plain query, before the index: Arabic pairs",
    await timeEach(arabic, (search) => db.tx((q) => listProductsByQuery(q, { limit: 12 }, search))),
  );
  await db.close();
}

async function main(): Promise<void> {
  for (const size of SIZES) await bench(size);
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
