// The journal in the real window (the test host under Xvfb), in a 10 MB and
// a 100 MB shop, with LAN devices selling through it (root, a private network
// namespace): each checkout's time from its commit to durable (the page's
// db_append, from the request to the host's answer after its fdatasync),
// median and p95, and the page's longest main-thread stall while it sells (a
// 4 ms timer's largest delay, with the main window on its sign-in screen so
// that its own screen's drawing is not counted), beside the device's own
// checkout time. Each stall past 16 ms is split into what ran meanwhile: the
// engine's SQL (its step, exec and prepare calls), its file writes within
// that (the journal's capture and the in-memory file's own growth), the
// record's send, and the rest (other script, garbage collection, the OS); an
// idle page's longest timer delay beside it shows what the loaded machine
// alone costs.
// Prints figures only; never fails on time.
import { spawnSync } from "node:child_process";
import { cpus, loadavg } from "node:os";
import { openDatabase } from "../web/src/core/db";
import { LAN_ORIGIN, lanShopImage, makePairingCode, openLanStation, pageHelpers } from "../e2e/lib/lan_station";
import { CASHIER } from "../e2e/lib/shop_fixture";
import { ar } from "../web/src/i18n/ar";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

const SIZES_MB = (process.env.BENCH_JOURNAL_MB ?? "10,100").split(",").map(Number);
const RUNS = 150;
const DEVICES = 4;
const CLIENT = new URL("../e2e/lib/lan_client.mjs", import.meta.url).pathname;

/** The main window: times every db_append and watches a 4 ms timer; reports on Ctrl+Shift+F10. */
const pageScript = `(() => { ${pageHelpers}
  const appends = [];
  const errors = [];
  const consoleError = console.error.bind(console);
  console.error = (...args) => { errors.push(args.map((a) => String(a) + " " + (a && a.stack)).join(" ")); consoleError(...args); };
  // What ran between two ticks of the timer below.
  const fresh = () => ({ sql: 0, write: 0, maxWrite: 0, writes: 0, send: 0 });
  let spent = fresh();
  const timed = (fn, add) => (...args) => {
    const start = performance.now();
    try {
      return fn(...args);
    } finally {
      add(performance.now() - start);
    }
  };
  const realInstantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (source, imports) => {
    // Only the engine's module (others, such as the password hash's, pass untouched).
    const table = imports && imports.a;
    if (!table || typeof table.q !== "function" || source instanceof WebAssembly.Module) return realInstantiate(source, imports);
    // The file's write and truncate calls (sql.js's import names).
    for (const name of ["q", "J"]) {
      if (typeof table[name] !== "function") continue;
      table[name] = timed(table[name], (ms) => {
        spent.write += ms;
        spent.writes++;
        spent.maxWrite = Math.max(spent.maxWrite, ms);
      });
    }
    const result = await realInstantiate(source, imports);
    const exports = {};
    for (const [name, value] of Object.entries(result.instance.exports)) {
      exports[name] = ["U", "V", "X"].includes(name) && typeof value === "function" ? timed(value, (ms) => (spent.sql += ms)) : value;
    }
    return { module: result.module, instance: { exports } };
  };
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = String(input && input.url ? input.url : input);
    if (!url.endsWith("/__ipc/db_append")) return realFetch(input, init);
    const start = performance.now();
    const sent = realFetch(input, init);
    spent.send += performance.now() - start;
    records++;
    return sent.then((r) => (appends.push(performance.now() - start), r));
  };
  let last = performance.now();
  let longest = 0;
  let watching = false;
  let stalls = [];
  let records = 0; // sent in this phase, so a stall shows which sale it came at
  setInterval(() => {
    const now = performance.now();
    const stall = now - last - 4;
    if (watching) {
      longest = Math.max(longest, stall);
      if (stall > 16) stalls.push({ stall, records, ...spent });
    }
    spent = fresh();
    last = now;
  }, 4);
  const begin = keyPressed("F8");
  const split = keyPressed("F9");
  const done = keyPressed("F10");
  run(async () => { try {
    ${makePairingCode}
    await report({ step: "code", code });
    await begin; // the devices have paired and signed in (password hashing is not selling)
    // The main window signs out: its own screen (the settings tab, redrawn in
    // software under Xvfb) is not what is measured; the devices' sales are.
    document.querySelector('button[aria-label=${JSON.stringify(ar.auth.logout)}]').click();
    await until("the sign-in screen", () => field("username"));
    await new Promise((r) => setTimeout(r, 500));
    // Nothing selling yet: what the machine alone does to the timer.
    longest = 0;
    watching = true;
    await new Promise((r) => setTimeout(r, 5000));
    const idle = longest;
    appends.length = 0;
    stalls = [];
    longest = 0;
    records = 0;
    await report({ step: "idle" });
    await split;
    const one = { appends: appends.splice(0), longest, stalls: stalls.splice(0) };
    longest = 0;
    records = 0;
    await done;
    watching = false;
    await report({ step: "figures", idle, one, many: { appends, longest, stalls } });
  } catch (error) {
    await report({ step: "failed", error: String(error) + " " + error.stack + " | " + errors.join(" | ").slice(0, 2000) }); // WebKit's stack leaves the message out
  } });
})();`;

interface Stall {
  stall: number;
  records: number;
  sql: number;
  write: number;
  maxWrite: number;
  writes: number;
  send: number;
}

interface Phase {
  appends: number[];
  longest: number;
  stalls: Stall[];
}

/** The stalls past 16 ms, split into what ran meanwhile; the five longest in full. */
function printStalls(stalls: Stall[]): void {
  if (stalls.length === 0) return console.log("      no stall past 16 ms");
  const sum = (pick: (s: Stall) => number) => stalls.reduce((t, s) => t + pick(s), 0);
  const share = (pick: (s: Stall) => number) => `${((100 * sum(pick)) / sum((s) => s.stall)).toFixed(0)} %`;
  const saving = (s: Stall) => s.write + s.send;
  console.log(
    `      ${stalls.length} stalls past 16 ms; of their time: SQL without file writes ${share((s) => s.sql - s.write)}, ` +
      `file writes ${share((s) => s.write)}, record sends ${share((s) => s.send)}, the rest ${share((s) => s.stall - s.sql - s.send)}; ` +
      `saving's largest share of one stall ${Math.max(...stalls.map(saving)).toFixed(0)} ms (aim <= 16)`,
  );
  for (const s of [...stalls].sort((a, b) => b.stall - a.stall).slice(0, 5)) {
    console.log(
      `      ${s.stall.toFixed(0)} ms after ${s.records} records: SQL ${(s.sql - s.write).toFixed(0)}, file writes ${s.write.toFixed(0)} (${s.writes}, ` +
        `largest ${s.maxWrite.toFixed(0)}), sends ${s.send.toFixed(0)}, rest ${(s.stall - s.sql - s.send).toFixed(0)}`,
    );
  }
}

function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
}

async function shop(mb: number): Promise<Uint8Array> {
  const db = await openDatabase({ data: await lanShopImage() });
  await db.exec(`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${mb * 1000})
    INSERT INTO audit_log (user_id, action, entity, entity_id, diff) SELECT NULL, 'update', 'product', i, hex(randomblob(480)) FROM n`);
  const image = await db.snapshot();
  await db.close();
  return image;
}

async function measure(mb: number): Promise<void> {
  const image = await shop(mb);
  const db = await openDatabase({ data: image });
  const productId = (await db.get<{ id: number }>("SELECT id FROM products WHERE sku = 'TEA'"))!.id;
  await db.close();
  const station = await openLanStation(image);
  try {
    const main = await station.launch(pageScript);
    const made = await main.waitForReport((r) => r.step === "code" || r.step === "failed", 180_000);
    if (made.step !== "code") throw new Error(made.error);
    const node = station.inNamespace("node-in-ns", process.execPath);
    const base = { origin: LAN_ORIGIN, caFile: station.fetchCa() };
    const client = (task: Record<string, unknown>) => {
      const result = spawnSync(node, [CLIENT, JSON.stringify({ ...base, ...task })], { encoding: "utf8", timeout: 600_000 });
      if (result.status !== 0) throw new Error(`lan client: ${result.stderr}`);
      return JSON.parse(result.stdout);
    };
    const { token } = client({ mode: "pair", code: made.code, name: "Bench devices" });
    const { sessions } = client({ mode: "login", token, count: DEVICES, username: CASHIER.username, password: CASHIER.password });
    station.press("F8");
    const quiet = await main.waitForReport((r) => r.step === "idle" || r.step === "failed", 60_000);
    if (quiet.step !== "idle") throw new Error(quiet.error);
    const { times } = client({ mode: "sequential", token, session: sessions[0], runs: RUNS, productId });
    station.press("F9");
    const localAddresses = sessions.map((_: string, i: number) => `10.77.0.${31 + i}`);
    for (const address of localAddresses) station.addClientAddress(address);
    const flood = client({ mode: "flood", token, sessions, localAddresses, seconds: 8, productId });
    station.press("F10");
    const figures = await main.waitForReport((r) => r.step === "figures" || r.step === "failed", 60_000);
    if (figures.step !== "figures") throw new Error(figures.error);
    const { idle, one, many } = figures as { idle: number; one: Phase; many: Phase };
    const durable = (a: number[]) => `median ${median(a).toFixed(1)} ms   p95 ${quantile(a, 0.95).toFixed(1)} ms   (${a.length} appends)`;
    console.log(`${(image.length / 1e6).toFixed(0)} MB shop, in the real window (WebKit's clock counts whole ms; machine load ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores)`);
    console.log(`  one device selling, one sale at a time: its checkout median ${median(times).toFixed(1)} ms, p95 ${quantile(times, 0.95).toFixed(1)} ms`);
    console.log(`    commit to durable (db_append answered)  ${durable(one.appends)}`);
    console.log(`  the idle page (nothing selling, 5 s): longest timer delay ${idle.toFixed(0)} ms`);
    console.log(`    longest main-thread stall               ${one.longest.toFixed(0)} ms (aim <= 16)`);
    printStalls(one.stalls);
    console.log(`  ${DEVICES} devices at once: ${(flood.sales / ((flood.end - flood.start) / 1000)).toFixed(1)} sales/s, refused ${JSON.stringify(flood.failures)}`);
    console.log(`    commit to durable (db_append answered)  ${durable(many.appends)}`);
    console.log(`    longest main-thread stall               ${many.longest.toFixed(0)} ms (the page busy with every device's work)`);
    printStalls(many.stalls);
  } finally {
    await station.close();
  }
}

async function main(): Promise<void> {
  if (process.getuid?.() !== 0) {
    console.log("journal host bench: skipped (needs root for a network namespace)");
    return;
  }
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  for (const mb of SIZES_MB) await measure(mb);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
