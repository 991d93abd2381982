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
