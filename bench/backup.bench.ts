// Backup and restore of 10 MB and 100 MB database images: key derivation,
// AES-GCM both ways, and a restore followed by the next start (open and
// migrations). Prints figures only; nothing here fails on time.
import { openDatabase, runMigrations } from "../web/src/core/db";
import { ApplicationStore, decryptBackup, encryptBackup } from "../web/src/core/persist";
import { MemoryBackend } from "../web/src/core/persist/memory_backend";
import { timed } from "./lib/timing";

const MB = 1024 * 1024;
const manager = { id: 1, username: "bench", display_name: "Bench", role: "manager" as const, active: 1 };

// Restores write a marker to local storage, which Node does not have.
if (!("localStorage" in globalThis)) {
  const items = new Map<string, string>();
  Object.assign(globalThis, {
    localStorage: {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => void items.set(k, v),
      removeItem: (k: string) => void items.delete(k),
    },
  });
}

async function imageOf(megabytes: number): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  const photo = "data:image/jpeg;base64," + "QUJD".repeat(40_000);
  await db.tx(async (q) => {
    const rows = Math.ceil((megabytes * MB) / photo.length);
    for (let i = 0; i < rows; i++) {
      await q.run("INSERT INTO products (sku, name, price_sell, image) VALUES (?, ?, 100, ?)", [`S${i}`, `P${i}`, photo]);
    }
  });
  const image = await db.snapshot();
  await db.close();
  return image;
}

async function main(): Promise<void> {
  for (const size of [10, 100]) {
    const image = await imageOf(size);
    const label = `${(image.length / MB).toFixed(1)} MB image`;
    const [encryptMs, file] = await timed(() => encryptBackup(image, "bench-password"));
    const [decryptMs, plain] = await timed(() => decryptBackup(file, "bench-password"));
    if (plain.length !== image.length) throw new Error("backup did not round-trip");
    const backend = new MemoryBackend();
    const store = new ApplicationStore(backend, { log: () => undefined });
    await store.open();
    const [restoreMs] = await timed(() => store.restore(plain, manager));
    const [startMs] = await timed(() => new ApplicationStore(backend, { log: () => undefined }).open());
    console.log(
      `${label}: encryptBackup ${encryptMs.toFixed(0)} ms, decryptBackup ${decryptMs.toFixed(0)} ms, ` +
        `restore ${restoreMs.toFixed(0)} ms, next start ${startMs.toFixed(0)} ms`,
    );
  }
  console.log(`rss after: ${(process.memoryUsage().rss / MB).toFixed(0)} MB`);
  process.exit(0); // the last store's autosave timer would otherwise keep Node waiting
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
