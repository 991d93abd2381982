// A migrated in-memory shop with one manager, for benchmarks that seed their
// own load and call operations as that manager.
import { openDatabase, runMigrations } from "../../web/src/core/db";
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
