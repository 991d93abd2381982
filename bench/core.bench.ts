// Figures for the database core: export and open of large images, small
// write transactions, memory. Prints numbers only; nothing here fails on time.
import { writeAudit } from "../web/src/core/base";
import { openDatabase, runMigrations } from "../web/src/core/db";
import type { Database } from "../web/src/core/db";
import { median, timed } from "./lib/timing";

const MB = 1024 * 1024;

function memory(label: string): void {
  const m = process.memoryUsage();
  const f = (n: number) => `${(n / MB).toFixed(1)} MB`;
  console.log(`memory ${label}: rss ${f(m.rss)}, heap ${f(m.heapUsed)}, external ${f(m.external)}, array buffers ${f(m.arrayBuffers)}`);
}

/** Fills the catalogue with products carrying photos until the image reaches about `megabytes`. */
async function fill(db: Database, megabytes: number): Promise<void> {
  const photo = "data:image/jpeg;base64," + "QUJD".repeat(300); // ~1.2 KB, three rows to a page
  let next = 0;
  for (;;) {
    const size = await db.get<{ bytes: number }>(
      "SELECT page_count * page_size AS bytes FROM pragma_page_count, pragma_page_size",
    );
    if ((size?.bytes ?? 0) >= megabytes * MB) return;
    await db.tx(async (q) => {
      for (const end = next + 2000; next < end; next++) {
        await q.run("INSERT INTO products (sku, name, price_sell, image) VALUES (?, ?, ?, ?)", [
          `SKU-${next}`,
          `Product ${next}`,
          1000 + next,
          photo + next,
        ]);
      }
    });
  }
}

async function imageFigures(megabytes: number): Promise<void> {
  const db = await openDatabase();
  await runMigrations(db);
  const [fillMs] = await timed(() => fill(db, megabytes));
  let image: Uint8Array = new Uint8Array();
  const exports: number[] = [];
  for (let i = 0; i < 5; i++) {
    const [ms, bytes] = await timed(() => db.snapshot());
    exports.push(ms);
    image = bytes;
  }
  await db.close();
  const opens: number[] = [];
  for (let i = 0; i < 5; i++) {
    const [ms, copy] = await timed(async () => {
      const copy = await openDatabase({ data: image });
      await runMigrations(copy);
      await copy.get("SELECT COUNT(*) FROM products");
      return copy;
    });
    opens.push(ms);
    await copy.close();
  }
  console.log(
    `image ${(image.length / MB).toFixed(1)} MB: fill ${fillMs.toFixed(0)} ms, ` +
      `export median ${median(exports).toFixed(1)} ms, open+migrate+count median ${median(opens).toFixed(1)} ms`,
  );
  memory(`after the ${megabytes} MB image`);
}

async function smallTransactions(count: number): Promise<void> {
  let notified = 0;
  const db = await openDatabase({ onWrite: () => notified++ });
  await runMigrations(db);
  await db.exec("INSERT INTO users (id, username, display_name, password_hash, role) VALUES (1, 'm', 'M', 'x', 'manager')");
  const [ms] = await timed(async () => {
    for (let i = 0; i < count; i++) {
      await db.tx(async (q) => {
        const { lastId } = await q.run("INSERT INTO categories (name) VALUES (?)", [`Category ${i}`]);
        await writeAudit(q, 1, "create", "category", lastId, { name: `Category ${i}` });
      });
    }
  });
  console.log(
    `${count} sequential write transactions: ${ms.toFixed(0)} ms total, ${((ms / count) * 1000).toFixed(0)} µs each, ${notified} notifications`,
  );
  await db.close();
}

async function main(): Promise<void> {
  memory("at start");
  await smallTransactions(1000);
  await imageFigures(10);
  await imageFigures(100);
  memory("at end");
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
