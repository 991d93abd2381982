// Sign-in cost in Node: one Argon2id verification per attempt, whether the
// name exists or not. Prints figures only; nothing here fails on time.
import { openDatabase, runMigrations } from "../web/src/core/db";
import { hashPassword, signIn } from "../web/src/services/users";

const ROUNDS = 15;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main(): Promise<void> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const [hashMs] = await timed(async () => {
    const hash = await hashPassword("bench-pass-1");
    await db.run("INSERT INTO users (username, display_name, password_hash, role) VALUES ('bench', 'Bench', ?, 'manager')", [hash]);
  });
  console.log(`hash a password (m=19456 KiB, t=2): ${hashMs.toFixed(1)} ms`);
  // The first unknown name also makes the page's dummy hash.
  await signIn(db, clock, "nobody", "x");
  const cases: [string, string, string][] = [
    ["right password", "bench", "bench-pass-1"],
    ["unknown name", "nobody", "bench-pass-1"],
  ];
  for (const [label, name, password] of cases) {
    const times: number[] = [];
    for (let i = 0; i < ROUNDS; i++) times.push((await timed(() => signIn(db, clock, name, password)))[0]);
    console.log(`signIn, ${label}: median ${median(times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms (${ROUNDS} rounds)`);
  }
  await db.close();
}

async function timed<T>(fn: () => Promise<T>): Promise<[number, T]> {
  const start = performance.now();
  const result = await fn();
  return [performance.now() - start, result];
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
