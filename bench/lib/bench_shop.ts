// A migrated in-memory shop with one manager, for benchmarks that seed their
// own load and call operations as that manager.
import { openDatabase, runMigrations, seedDocuments } from "../../web/src/core/db";
import type { Database } from "../../web/src/core/db";
import type { Actor } from "../../web/src/core/base";

export interface BenchShop {
  db: Database;
  actor: Actor;
}

export async function openBenchShop(): Promise<BenchShop> {
  const db = await openDatabase();
  await runMigrations(db);
  const { lastId: id } = await db.run(
    "INSERT INTO users (username, display_name, password_hash, role) VALUES ('bench', 'Bench', '!', 'manager')",
  );
  return { db, actor: { id, username: "bench", display_name: "Bench", role: "manager", active: 1 } };
}

/**
 * A TEMP table `words` (n 0–15, English w, Arabic ar) that seeded product
 * names are built from, so a two-letter search matches many products.
 */
export const NAME_WORDS_SQL = `
      CREATE TEMP TABLE words (n INTEGER PRIMARY KEY, w TEXT, ar TEXT);
      INSERT INTO words (n, w, ar) VALUES
        (0,'Milk','حليب'),(1,'Bread','خبز'),(2,'Rice','أرز'),(3,'Tea','شاي'),(4,'Coffee','قهوة'),
        (5,'Sugar','سكر'),(6,'Water','ماء'),(7,'Juice','عصير'),(8,'Soap','صابون'),(9,'Cable','سلك'),
        (10,'Charger','شاحن'),(11,'Dates','تمر'),(12,'Oil','زيت'),(13,'Salt','ملح'),(14,'Honey','عسل'),
        (15,'Flour','طحين');
`;

export interface SalesHistory {
  products: number;
  invoicesPerMonth: number;
  months: number;
  /** Business day of the first invoice's month start (UTC 20:00 the day before). */
  start?: string;
  /**
   * How sales spread over the catalogue: "skewed" (the default) as in a
   * shop, where a tenth of the products make about half the lines; "even",
   * every product alike (the worst case for finding the best sellers).
   */
  spread?: "skewed" | "even";
}

/**
 * A catalogue and a history of sales: `products` products (names from a few
 * words in both languages, SKUs, barcodes; one in 50 a service, one in 9 with
 * a low-stock threshold; 20 more whose names alone hold "q0"…"x9"), `invoicesPerMonth` × `months` documents spread
 * evenly over the months (one in 25 a return, one in 100 void, 3 or 4 lines each, most paid
 * in cash), and 40 expenses a month.
 */
const cube = (x: string) => `(${x}) * (${x}) * (${x})`;

export async function seedSalesHistory(db: Database, userId: number, h: SalesHistory): Promise<void> {
  const invoices = h.invoicesPerMonth * h.months;
  const start = h.start ?? "2024-03-31T20:00:00.000Z";
  const secondsPerInvoice = (h.months * 30.4375 * 86400) / invoices;
  // Bulk documents: the seeding path past the guard that keeps completed invoices whole.
  await seedDocuments(db, async (q) => {
    await q.exec(`
      ${NAME_WORDS_SQL}
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${h.products})
      INSERT INTO products (sku, barcode, name, name_ar, unit, price_sell, price_cost, vat_rate, stock_qty, low_stock_threshold)
      SELECT printf('B%06d', i), printf('629%010d', i), a.w || ' ' || b.w || ' ' || i, a.ar || ' ' || b.ar || ' ' || i,
             CASE WHEN i % 50 = 0 THEN 'service' WHEN i % 7 = 0 THEN 'kg' ELSE 'pcs' END,
             500 + (i % 4000), 300 + (i % 2500), CASE WHEN i % 10 = 0 THEN 0 ELSE 500 END,
             (i % 40 - 5) * 1000, CASE WHEN i % 9 = 0 THEN 10000 ELSE 0 END
      FROM n JOIN words a ON a.n = i % 16 JOIN words b ON b.n = (i / 16) % 16;
      DROP TABLE words;
      -- 20 products that alone hold a pair ("q" or "x" before a digit), for rare searches.
      WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < 9)
      INSERT INTO products (sku, name, unit, price_sell) SELECT 'R' || l || k, 'Spare ' || l || k, 'pcs', 100
      FROM d JOIN (SELECT 'q' AS l UNION ALL SELECT 'x');

      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${invoices})
      INSERT INTO invoices (number, kind, user_id, subtotal, discount, vat_total, total, paid, status, created_at)
      SELECT printf('DOC-%07d', i), CASE WHEN i % 25 = 0 THEN 'return' ELSE 'sale' END, ${userId},
             4000, 100, 195, 4095, 4095, CASE WHEN i % 100 = 1 THEN 'void' ELSE 'completed' END,
             strftime('%Y-%m-%dT%H:%M:%fZ', '${start}', '+' || CAST(i * ${secondsPerInvoice} AS INTEGER) || ' seconds')
      FROM n;

      WITH k(line) AS (VALUES (1), (2), (3), (4))
      INSERT INTO invoice_items (invoice_id, product_id, name, qty, unit_price, unit_cost, discount, vat_rate, vat_amount, line_total)
      SELECT i.id, ${
        h.spread === "even"
          ? `1 + (i.id * 7 + k.line * 13) % ${h.products}`
          : // u³ of a pseudo-random u in [0, 1): low ids sell far more often.
            `1 + CAST(${h.products} * ${cube("((i.id * 4 + k.line) * 2654435761 % 1000003) / 1000003.0")} AS INTEGER)`
      }, 'Item', 1000 + (k.line - 1) * 250, 1000, 600 + k.line,
             25, CASE WHEN k.line = 4 THEN 0 ELSE 500 END, CASE WHEN k.line = 4 THEN 0 ELSE 49 END, 975
      FROM invoices i JOIN k ON k.line <= 3 + (i.id % 3 = 0);

      INSERT INTO invoice_payments (invoice_id, method, amount)
      SELECT id, CASE id % 20 WHEN 0 THEN 'mobile' WHEN 1 THEN 'card' WHEN 2 THEN 'card' WHEN 3 THEN 'card' WHEN 4 THEN 'card'
                 WHEN 5 THEN 'card' ELSE 'cash' END, total FROM invoices;

      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${h.months * 40})
      INSERT INTO expenses (category, amount, user_id, created_at)
      SELECT 'rent', 1000 + i, ${userId}, strftime('%Y-%m-%dT%H:%M:%fZ', '${start}', '+' || (i * 18 * 3600) || ' seconds') FROM n;
    `);
  });
}
