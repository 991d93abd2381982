// Autosave at 10 and 100 MB: three seconds of a busy till that only reads
// (searches, the dashboard) and three seconds with a write every half second,
// through the application store with its real timers and a backend in memory.
// Prints the saves made, the bytes handed to the backend and the page's
// longest main-thread block (a 1 ms ticker's largest delay: the image's
// export when there is a save). Never fails.
import { openDatabase, runMigrations } from "../web/src/core/db";
import type { Database } from "../web/src/core/db";
import { dispatch } from "../web/src/core/ops";
import "../web/src/api";
import { ApplicationStore } from "../web/src/core/persist/application_store";
import { MemoryBackend } from "../web/src/core/persist/memory_backend";
import { businessDay } from "../web/src/core/units";
import type { Actor } from "../web/src/core/base";

const SIZES_MB = (process.env.BENCH_AUTOSAVE_MB ?? "10,100").split(",").map(Number);
const SECONDS = 3;

async function seeded(mb: number): Promise<{ image: Uint8Array; actor: Actor }> {
  const db = await openDatabase();
  await runMigrations(db);
  const { lastId: id } = await db.run(
    "INSERT INTO users (username, display_name, password_hash, role) VALUES ('bench', 'Bench', '!', 'manager')",
  );
  // Audit entries of about 1 KB each make up the size.
  await db.exec(`
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${mb * 1000})
    INSERT INTO audit_log (user_id, action, entity, entity_id, diff) SELECT ${id}, 'update', 'product', i, hex(randomblob(480)) FROM n;
    INSERT INTO products (sku, name, price_sell) VALUES ('P1', 'Tea', 100);
  `);
  const image = await db.snapshot();
  await db.close();
  return { image, actor: { id, username: "bench", display_name: "Bench", role: "manager", active: 1 } };
}

/** The largest delay of a 1 ms ticker while `work` runs: the longest the page could not answer. */
async function longestBlock(work: () => Promise<void>): Promise<number> {
  let last = performance.now();
  let longest = 0;
  const ticker = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 1);
  try {
    await work();
  } finally {
    clearInterval(ticker);
  }
  return longest;
}

async function scenario(mb: number, label: string, writes: boolean): Promise<void> {
  const { image, actor } = await seeded(mb);
  const backend = new MemoryBackend();
  backend.live = image;
  // The day has its snapshot: the measured period offers none.
  const now = new Date();
  backend.snapshots.set(businessDay(now), image);
  const store = new ApplicationStore(backend, { clock: () => now, events: new EventTarget(), log: () => {} });
  const db: Database = await store.open();
  // As after a start: the first-start marks are saved once; then the measured period.
  await new Promise((resolve) => setTimeout(resolve, 800));
  const before = backend.writes.length;
  const call = (name: string, arg?: unknown) => dispatch(db, { actor, clock: () => new Date() }, name, arg);
  const block = await longestBlock(async () => {
    const end = performance.now() + SECONDS * 1000;
    for (let tick = 0; performance.now() < end; tick++) {
      await call("listProducts", { search: "te", limit: 12 });
      if (tick % 5 === 0) await call("dashboard", { today: { fromDay: "2025-03-31", toDay: "2025-03-31" }, week: { fromDay: "2025-03-25", toDay: "2025-03-31" }, month: { fromDay: "2025-03-01", toDay: "2025-03-31" } });
      if (writes && tick % 5 === 0) await call("addExpense", { category: "tea", amount: 500, notes: "" });
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await new Promise((resolve) => setTimeout(resolve, 400));
  });
  const saves = backend.writes.slice(before).filter((w) => w.kind === "save");
  const bytes = saves.reduce((sum, w) => sum + w.image.length, 0);
  console.log(
    `${`${mb} MB, ${label}`.padEnd(34)} saves ${String(saves.length).padStart(3)}   written ${(bytes / 1e6).toFixed(0).padStart(5)} MB   ` +
      `longest main-thread block ${block.toFixed(0).padStart(4)} ms`,
  );
  await db.close();
}

async function main(): Promise<void> {
  for (const mb of SIZES_MB) {
    await scenario(mb, `reads only, ${SECONDS} s`, false);
    await scenario(mb, `a write every 0.5 s, ${SECONDS} s`, true);
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
