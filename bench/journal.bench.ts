// What a checkout costs the page's journal, in a 10 MB and a 100 MB shop:
// the bytes of its change record (byte ranges of the file, not whole pages)
// for 1, 3 and 10 lines, beside the pages it touched, and the time the
// capture adds to the commit (the checkout with the journal beside the same
// checkout without), and the longest commit while the file grows by a
// fifth, with the file's room reserved at load and without it (the engine
// then copies the whole file at every eighth of growth); then, in shops with
// a year of sales, what the running totals kept in the image add to a
// checkout's record. Prints figures; never fails on time.
import { openDatabase, runMigrations } from "../web/src/core/db";
import type { ChangeRecord, Database } from "../web/src/core/db/types";
import { dispatch } from "../web/src/core/ops";
import "../web/src/api";
import { encodeBatch } from "../web/src/core/persist/change_record";
import { buildRunningTotals } from "../web/src/services/reports";
import { dropRunningTotals } from "../web/src/services/reports/running_totals";
import { openBenchShop, seedSalesHistory } from "./lib/bench_shop";
import { loadEngine } from "../web/src/core/db/engine";
import { withRoom } from "../web/src/core/db/file_room";
import { median } from "./lib/timing";

const SIZES_MB = (process.env.BENCH_JOURNAL_MB ?? "10,100").split(",").map(Number);
const PRODUCTS = 5000;
const RUNS = 30;
const HISTORIES = [
  { products: 10_000, invoicesPerMonth: 1_500 },
  { products: 100_000, invoicesPerMonth: 20_000 },
];

async function seeded(mb: number): Promise<{ image: Uint8Array; userId: number }> {
  const db = await openDatabase();
  await runMigrations(db);
  const { lastId: userId } = await db.run(
    "INSERT INTO users (username, display_name, password_hash, role) VALUES ('bench', 'Bench', '!', 'manager')",
  );
  await db.exec(`
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PRODUCTS})
    INSERT INTO products (sku, barcode, name, price_sell, stock_qty) SELECT printf('P%06d', i), printf('629%010d', i), 'Item ' || i, 100 + i, 1000000000 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${mb * 1000})
    INSERT INTO audit_log (user_id, action, entity, entity_id, diff) SELECT ${userId}, 'update', 'product', i, hex(randomblob(480)) FROM n;
  `);
  const image = await db.snapshot();
  await db.close();
  return { image, userId };
}

async function checkouts(db: Database, userId: number, lines: number): Promise<number[]> {
  const actor = { id: userId, username: "bench", display_name: "Bench", role: "manager" as const, active: 1 };
  const times: number[] = [];
  for (let i = 0; i < RUNS + 5; i++) {
    const cart = {
      lines: Array.from({ length: lines }, (_, k) => ({ productId: 1 + ((i * 10 + k) * 37) % PRODUCTS, qty: 1000, discount: 0 })),
      invoiceDiscount: 0,
      customerId: null,
      payments: [{ method: "cash", amount: 100_000_000 }],
    };
    const start = performance.now();
    await dispatch(db, { actor, clock: () => new Date() }, "checkout", cart);
    if (i >= 5) times.push(performance.now() - start);
  }
  return times;
}

/** Record bytes of 3-line checkouts in a shop with a year of sales, with its running totals in the image and without. */
async function withRunningTotals(products: number, invoicesPerMonth: number): Promise<void> {
  const { db, actor } = await openBenchShop();
  await seedSalesHistory(db, actor.id, { products, invoicesPerMonth, months: 12 });
  await db.run("UPDATE products SET stock_qty = 1000000000");
  await buildRunningTotals(db);
  const image = await db.snapshot();
  await db.close();
  console.log(`${(image.length / 1e6).toFixed(0)} MB shop, ${products} products, ${invoicesPerMonth * 12} documents`);
  for (const kept of [true, false]) {
    const records: ChangeRecord[] = [];
    const live = await openDatabase({ data: image, journal: { append: async (r) => void records.push(r) } });
    await runMigrations(live);
    if (!kept) await live.tx(dropRunningTotals);
    for (let i = 0; i < RUNS; i++) {
      const cart = {
        lines: Array.from({ length: 3 }, (_, k) => ({ productId: 1 + ((i * 10 + k) * 3137) % products, qty: 1000, discount: 0 })),
        invoiceDiscount: 0,
        customerId: null,
        payments: [{ method: "cash", amount: 100_000_000 }],
      };
      const before = records.length;
      await dispatch(live, { actor, clock: () => new Date() }, "checkout", cart);
      if (records.length === before) throw new Error("a checkout wrote no record");
    }
    await live.close();
    const bytes = records.slice(-RUNS).map((r) => encodeBatch([r]).length);
    console.log(
      `   3-line checkout, running totals ${kept ? "in the image" : "dropped    "}: record median ${String(median(bytes)).padStart(5)} B,` +
        ` max ${String(Math.max(...bytes)).padStart(5)} B; aim <= 64 KiB`,
    );
  }
}

async function main(): Promise<void> {
  for (const h of HISTORIES) await withRunningTotals(h.products, h.invoicesPerMonth);
  for (const mb of SIZES_MB) {
    const { image, userId } = await seeded(mb);
    console.log(`${(image.length / 1e6).toFixed(0)} MB shop`);
    for (const lines of [1, 3, 10]) {
      const records: ChangeRecord[] = [];
      const journaled = await openDatabase({ data: image, journal: { append: async (r) => void records.push(r) } });
      await runMigrations(journaled); // at the current schema: the session's TEMP objects only
      const withJournal = await checkouts(journaled, userId, lines);
      await journaled.close();
      const plain = await openDatabase({ data: image });
      await runMigrations(plain);
      const without = await checkouts(plain, userId, lines);
      await plain.close();
      const mine = records.slice(-RUNS);
      const bytes = mine.map((r) => encodeBatch([r]).length);
      const pages = mine.map((r) => new Set(r.ranges.map((x) => Math.floor(x.offset / 4096))).size);
      console.log(
        `  ${String(lines).padStart(2)}-line checkout: record median ${String(median(bytes)).padStart(5)} B, max ${String(Math.max(...bytes)).padStart(5)} B` +
          ` (byte ranges of ${median(pages)} pages = ${median(pages) * 4} KiB as whole pages; aim for 3 lines <= 64 KiB)` +
          `   checkout ${median(withJournal).toFixed(2)} ms with the capture, ${median(without).toFixed(2)} ms without`,
      );
    }
    await growing(image);
  }
}

/** Commits of 16 KB each until the file grew by a fifth: the longest, with the room and without. */
async function growing(image: Uint8Array): Promise<void> {
  const { SQL } = await loadEngine();
  const figures: string[] = [];
  for (const [name, data] of [["with the room", withRoom(image)], ["without it", image]] as const) {
    const db = new SQL.Database(data);
    db.exec("PRAGMA journal_mode = MEMORY; CREATE TABLE growth (b BLOB)");
    const commits: number[] = [];
    for (let i = 0; i < image.length / 5 / 16384; i++) {
      const start = performance.now();
      db.exec("INSERT INTO growth VALUES (randomblob(16000))");
      commits.push(performance.now() - start);
    }
    db.close();
    const slow = commits.filter((ms) => ms > 16).length;
    figures.push(`${name} longest ${Math.max(...commits).toFixed(1)} ms (${slow} over 16 ms)`);
  }
  console.log(`  growing by a fifth, ${Math.round(image.length / 5 / 16384)} commits of 16 KB: ${figures.join("; ")}`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
