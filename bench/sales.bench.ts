// Till speed on a large shop: checkout of a 10-line cart (with and without the
// TEMP triggers that keep the running totals and the search index), code
// look-up and the product search, with 50,000 products and 200,000 invoices.
// Prints figures.
import { dispatch } from "../web/src/core/ops";
import "../web/src/api";
import { guardCompletedInvoices, openDatabase, seedDocuments } from "../web/src/core/db";
import { buildProductIndex } from "../web/src/services/catalog";
import { buildRunningTotals } from "../web/src/services/reports";
import { NAME_WORDS_SQL, openBenchShop } from "./lib/bench_shop";
import { printFigures } from "./lib/timing";

const PRODUCTS = 50_000;
const INVOICES = 200_000;
const RUNS = 300;

const figures = (label: string, times: number[]) => printFigures(label, times);

async function time(label: string, run: (i: number) => Promise<unknown>, runs = RUNS): Promise<void> {
  for (let i = 0; i < 5; i++) await run(i); // warm-up
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await run(i);
    times.push(performance.now() - start);
  }
  figures(label, times);
}

async function main(): Promise<void> {
  const { db, actor } = await openBenchShop();
  const userId = actor.id;

  const seedStart = performance.now();
  // Bulk documents: the seeding path past the guard that keeps completed invoices whole.
  await seedDocuments(db, async (q) => {
    // Names from a few words, so that a two-letter search matches many products.
    await q.exec(`
      ${NAME_WORDS_SQL}
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PRODUCTS})
      INSERT INTO products (sku, barcode, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold)
      SELECT printf('P%06d', i), printf('629%010d', i),
             a.w || ' ' || b.w || ' ' || i, a.ar || ' ' || b.ar, 'pcs', 100 + (i % 5000), 80, 500, 100000, i % 3 * 1000
      FROM n JOIN words a ON a.n = i % 16 JOIN words b ON b.n = (i / 16) % 16;
      INSERT INTO sequences (name, value) VALUES ('sku', ${PRODUCTS}), ('invoice', ${INVOICES});
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${INVOICES})
      INSERT INTO invoices (number, kind, user_id, subtotal, discount, vat_total, total, paid, created_at)
      SELECT printf('INV-2025%02d%02d-%06d', 1 + i % 12, 1 + i % 28, i), 'sale', ${userId}, 1000, 0, 50, 1050, 1050,
             strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || (i * 150) || ' seconds')
      FROM n;
      INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, unit_cost, vat_rate, vat_amount, line_total)
      SELECT id, 1 + id % ${PRODUCTS}, 'Item', 1000, 1000, 800, 500, 50, 1000 FROM invoices;
      INSERT INTO invoice_payments (invoice_id, method, amount) SELECT id, 'cash', 1050 FROM invoices;
      DROP TABLE words;
    `);
  });
  console.log(`seeded ${PRODUCTS} products and ${INVOICES} invoices in ${((performance.now() - seedStart) / 1000).toFixed(1)} s`);

  const call = (name: string, arg: unknown) => dispatch(db, { actor, clock: () => new Date() }, name, arg);
  const cart = (i: number) => ({
    lines: Array.from({ length: 10 }, (_, k) => ({ productId: 1 + ((i * 10 + k) * 37) % PRODUCTS, qty: 1000, discount: 0 })),
    invoiceDiscount: 0,
    customerId: null,
    payments: [{ method: "cash", amount: 1_000_000 }],
  });

  // The same shop without the running totals' and the search index's TEMP
  // triggers (opened without its session work): what those cost a checkout.
  // The guard on completed invoices is no session work: every open has it.
  await buildRunningTotals(db);
  await buildProductIndex(db);
  const bare = await openDatabase({ data: await db.snapshot() });
  await guardCompletedInvoices(bare);
  const temp = (d: typeof db) => d.get<{ n: number }>("SELECT COUNT(*) AS n FROM sqlite_temp_master WHERE type = 'trigger'");
  console.log(`TEMP triggers: ${(await temp(db))!.n} with the session's work, ${(await temp(bare))!.n} without`);
  for (let round = 0; round < 2; round++) {
    await time("checkout, 10-line cart, no TEMP triggers", (i) => dispatch(bare, { actor, clock: () => new Date() }, "checkout", cart(i)));
    await time("checkout, 10-line cart", (i) => call("checkout", cart(i)));
  }
  await bare.close();
  await time("findByCode, barcode", (i) => call("findByCode", `629${String(1 + (i * 7919) % PRODUCTS).padStart(10, "0")}`));
  await time("getInvoice (reprint)", (i) => call("getInvoice", 1 + (i * 7919) % INVOICES), 50);
  await time("findByCode, SKU in other letter case", (i) => call("findByCode", `p${String(1 + (i * 7919) % PRODUCTS).padStart(6, "0")}`));
  await time("findByCode, unknown code", (i) => call("findByCode", `x-${i}`), 50);
  const common = ["ea", "il", "ar", "oa", "ic", "ha"];
  await time("listProducts, 2-letter search, limit 12", (i) => call("listProducts", { search: common[i % common.length], limit: 12 }));
  await time("listProducts, rare 2-letter search, limit 12", () => call("listProducts", { search: "zq", limit: 12 }), 30);
  await db.close();
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
