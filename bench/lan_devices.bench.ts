// LAN devices against the real host in a private network namespace (root):
// a checkout from a device through the listener and the relay beside the same
// checkout run in the main window's page; then 8 devices selling at once,
// with the sales per second, the main window's own checkout latency meanwhile
// and the longest gap between database saves. Prints figures only.
import { spawn, spawnSync } from "node:child_process";
import { statSync } from "node:fs";
import { join } from "node:path";
import { LAN_ORIGIN, lanShopImage, makePairingCode, openLanStation, pageHelpers, type LanStation } from "../e2e/lib/lan_station";
import { CASHIER } from "../e2e/lib/shop_fixture";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

const RUNS = 200;
const DEVICES = 8;
const FLOOD_SECONDS = 15;
const CLIENT = new URL("../e2e/lib/lan_client.mjs", import.meta.url).pathname;

/**
 * The main window's page: makes a pairing code for the bench's devices, then
 * pairs and signs in a probe of its own whose checkouts are handed to the
 * page's LAN handler directly (the channel the host would post on), timing
 * the checkout without the listener, TLS or relay. On Ctrl+Shift+F10 it
 * probes again every 100 ms while the devices sell.
 */
const benchScript = `(() => { ${pageHelpers}
  let channel;
  const replies = new Map();
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = String(input && input.url ? input.url : input);
    const body = init && typeof init.body === "string" ? init.body : undefined;
    if (body && url.endsWith("/__ipc/lan_start")) channel = JSON.parse(body).onRequest.__qantelChannel;
    if (body && url.endsWith("/__ipc/lan_reply")) {
      const reply = JSON.parse(body);
      const waiter = replies.get(reply.id);
      if (waiter) { replies.delete(reply.id); waiter(reply); }
    }
    return realFetch(input, init);
  };
  let nextId = 1e12;
  const ask = (device, session, op, arg) => new Promise((resolve) => {
    const id = nextId++;
    replies.set(id, resolve);
    hostBridge.__deliver(channel, [JSON.stringify({ id, device, session, body: JSON.stringify({ op, arg }), posted: Date.now() })]);
  }).then((reply) => JSON.parse(reply.body));
  const probeNow = keyPressed("F10");
  run(async () => {
    ${makePairingCode}
    await report({ step: "code", code });
    await until("the code to be used", () => !document.querySelector(".pair-code"), 60000);
    const own = await newCode();
    const device = (await ask("", "", "pair", { code: own, name: "Main window" })).ok.token;
    const session = (await ask(device, "", "login", ${JSON.stringify({ username: CASHIER.username, password: CASHIER.password })})).ok.session;
    const productId = (await ask(device, session, "listProducts", {})).ok[0].id;
    const sale = { lines: [{ productId, qty: 1000 }], payments: [{ method: "cash", amount: 1000 }] };
    const time = async () => {
      const start = performance.now();
      const answer = await ask(device, session, "checkout", sale);
      if (!answer.ok) throw new Error(JSON.stringify(answer));
      return performance.now() - start;
    };
    for (let i = 0; i < 10; i++) await time();
    const times = [];
    for (let i = 0; i < ${RUNS}; i++) times.push(await time());
    await report({ step: "inpage", times, productId });
    await probeNow;
    const probes = [];
    const end = Date.now() + ${(FLOOD_SECONDS + 2) * 1000};
    while (Date.now() < end) {
      const at = Date.now();
      probes.push([at, await time()]);
      await new Promise((r) => setTimeout(r, 100));
    }
    await report({ step: "probes", probes });
  });
})();`;

function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function line(label: string, values: number[]): string {
  return `${label.padEnd(58)} median ${median(values).toFixed(1).padStart(6)} ms   p95 ${quantile(values, 0.95).toFixed(1).padStart(6)} ms   (${values.length})`;
}

async function main(): Promise<void> {
  if (process.getuid?.() !== 0) {
    console.log("lan bench: skipped (needs root for a network namespace)");
    return;
  }
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  const station = await openLanStation(await lanShopImage());
  try {
    await measure(station);
  } finally {
    await station.close();
  }
}

async function measure(station: LanStation): Promise<void> {
  const main = await station.launch(benchScript);
  const step = (name: string, ms = 120_000) => main.waitForReport((r) => r.step === name || r.step === "failed", ms);
  const made = await step("code");
  if (made.step !== "code") throw new Error(made.error);

  const node = station.inNamespace("node-in-ns", process.execPath);
  const caFile = station.fetchCa();
  const base = { origin: LAN_ORIGIN, caFile };
  const client = (task: Record<string, unknown>) => {
    const result = spawnSync(node, [CLIENT, JSON.stringify({ ...base, ...task })], { encoding: "utf8", timeout: 300_000 });
    if (result.status !== 0) throw new Error(`lan client: ${result.stderr}`);
    return JSON.parse(result.stdout);
  };
  const { token } = client({ mode: "pair", code: made.code, name: "Bench devices" });
  const { sessions } = client({ mode: "login", token, count: DEVICES, username: CASHIER.username, password: CASHIER.password });

  const inPage = await step("inpage");
  if (inPage.step !== "inpage") throw new Error(inPage.error);
  const { times: device } = client({ mode: "sequential", token, session: sessions[0], runs: RUNS, productId: inPage.productId });

  // The flood: 8 devices, each from an address of its own (the listener limits connections per
  // address), selling as fast as they can; the page probes meanwhile; saves are watched on disk.
  const localAddresses = sessions.map((_: string, i: number) => `10.77.0.${11 + i}`);
  for (const address of localAddresses) station.addClientAddress(address);
  const dbFile = join(station.session.dataFolder, "qantel.db.enc");
  const saves: number[] = [];
  let lastMtime = statSync(dbFile).mtimeMs;
  const watcher = setInterval(() => {
    // Between the backup rename and the new file's rename the name is briefly absent.
    let mtime: number;
    try {
      mtime = statSync(dbFile).mtimeMs;
    } catch {
      return;
    }
    if (mtime !== lastMtime) saves.push(Date.now());
    lastMtime = mtime;
  }, 20);
  station.press("F10");
  const flood = await new Promise<{ sales: number; failures: Record<string, number>; start: number; end: number }>((resolve, reject) => {
    const child = spawn(node, [CLIENT, JSON.stringify({ ...base, mode: "flood", token, sessions, localAddresses, seconds: FLOOD_SECONDS, productId: inPage.productId })]);
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code) => (code === 0 ? resolve(JSON.parse(out)) : reject(new Error(`lan client: ${err}`))));
  });
  clearInterval(watcher);
  const probed = await step("probes");
  if (probed.step !== "probes") throw new Error(probed.error);
  const during = (probed.probes as [number, number][]).filter(([at]) => at >= flood.start && at <= flood.end).map(([, ms]) => ms);
  const quiet = (probed.probes as [number, number][]).filter(([at]) => at > flood.end + 200).map(([, ms]) => ms);
  const savesDuring = saves.filter((at) => at >= flood.start && at <= flood.end);
  const points = [flood.start, ...savesDuring, flood.end];
  const longestGap = Math.max(...points.slice(1).map((at, i) => at - points[i]));

  console.log("LAN devices through the real host (10.77.0.1 in a private network namespace)");
  console.log(line("checkout from a device: HTTPS, listener, relay, page", device));
  console.log(line("same checkout handed to the page's LAN handler directly", inPage.times));
  console.log(`${"added by the LAN path (TLS, HTTP, relay, lan_reply)".padEnd(58)} median ${(median(device) - median(inPage.times)).toFixed(1).padStart(6)} ms`);
  const seconds = (flood.end - flood.start) / 1000;
  console.log(
    `${DEVICES} devices selling at once for ${seconds.toFixed(1)} s: ${(flood.sales / seconds).toFixed(1)} sales/s` +
      ` (${flood.sales} sales; refused: ${JSON.stringify(flood.failures)})`,
  );
  if (during.length > 0) console.log(line("  main window's own checkout meanwhile", during));
  if (quiet.length > 0) console.log(line("  main window's own checkout after the flood", quiet));
  console.log(`  database saves during the flood: ${savesDuring.length}, longest time without a save ${(longestGap / 1000).toFixed(2)} s`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
