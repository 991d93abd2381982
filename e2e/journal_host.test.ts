// Every sale a LAN device was told was done is on the disk: devices sell
// through the real host while its page's process is killed, while the whole
// host is killed, and right before a clean stop; then a byte of the database
// file is flipped. After each, the stored database holds every acknowledged
// invoice, no number was given twice, and the next sale continues after them;
// a clean stop (SIGHUP, the window closed) writes a last checkpoint.
// Needs root (a network namespace).
import { spawn, spawnSync } from "node:child_process";
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { hostOnlyScript, type HostProcess } from "./lib/host";
import { LAN_ORIGIN, lanShopImage, makePairingCode, openLanStation, pageHelpers, type LanStation } from "./lib/lan_station";
import { CASHIER } from "./lib/shop_fixture";

const runs = process.getuid?.() === 0;
const CLIENT = new URL("./lib/lan_client.mjs", import.meta.url).pathname;
const DEVICES = 4;

/** The main window: a pairing code for the devices; after a restart, what the page said. */
const mainScript = `(() => { ${pageHelpers}
  run(async () => {
    if (new URLSearchParams(location.search).get("restarted") === "1") {
      const notice = await until("the restart notice", () => document.querySelector(".start-notice"));
      await report({ step: "restarted", notice: notice.textContent });
      return;
    }
    ${makePairingCode}
    await report({ step: "code", code });
  });
})();`;

/** Processes of a group whose command name starts with `name`. */
function processesOf(group: number, name: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[2]) === group && comm.startsWith(name) && fields[0] !== "Z") found.push(Number(entry));
    } catch {
      // gone
    }
  }
  return found;
}

describe.runIf(runs)("the journal in the real host, with LAN devices selling", () => {
  let station: LanStation;
  let client: (task: Record<string, unknown>) => any;
  let sell: (seconds: number, during?: () => void, atMs?: number) => Promise<{ numbers: string[]; failures: Record<string, number>; slowestRefusalMs: number }>;
  let productId: number;
  let token: string;
  let localAddresses: string[];

  /** A main station with paired, signed-in devices; gives the host process. */
  async function startStation() {
    const main = await station.launch(mainScript);
    const made = await main.waitForReport((r) => r.step === "code" || r.step === "failed", 120_000);
    if (made.step !== "code") throw new Error(made.error);
    token = client({ mode: "pair", code: made.code, name: "Journal devices" }).token;
    return main;
  }
  const signIn = () =>
    client({ mode: "login", token, count: DEVICES, username: CASHIER.username, password: CASHIER.password }).sessions as string[];

  /** The stored database as the next start loads it. */
  async function stored() {
    const reader = await station.session.launch({ script: hostOnlyScript(`
      const image = new Uint8Array(await hostBridge.invoke("db_load"));
      let binary = "";
      for (let i = 0; i < image.length; i += 8192) binary += String.fromCharCode(...image.subarray(i, i + 8192));
      return btoa(binary);`) });
    const answer = await reader.waitForReport(undefined, 60_000);
    await reader.stop();
    return openDatabase({ data: Uint8Array.from(Buffer.from(answer.result, "base64")) });
  }

  async function expectAllKept(numbers: string[]) {
    expect(numbers.length).toBeGreaterThan(0);
    expect(new Set(numbers).size).toBe(numbers.length);
    const db = await stored();
    const kept = new Set((await db.all<{ number: string }>("SELECT number FROM invoices")).map((r) => r.number));
    const missing = numbers.filter((n) => !kept.has(n));
    expect(missing, `${missing.length} of ${numbers.length} acknowledged sales are gone`).toEqual([]);
    await db.close();
  }

  beforeAll(async () => {
    station = await openLanStation(await lanShopImage());
    const db = await openDatabase({ data: await lanShopImage() });
    productId = (await db.get<{ id: number }>("SELECT id FROM products WHERE sku = 'TEA'"))!.id;
    await db.close();
    const node = station.inNamespace("node-in-ns", process.execPath);
    const caFileOnce = () => station.fetchCa();
    let caFile: string | undefined;
    client = (task) => {
      caFile ??= caFileOnce();
      const result = spawnSync(node, [CLIENT, JSON.stringify({ origin: LAN_ORIGIN, caFile, ...task })], { encoding: "utf8", timeout: 300_000 });
      if (result.status !== 0) throw new Error(`lan client: ${result.stderr}`);
      return JSON.parse(result.stdout);
    };
    localAddresses = Array.from({ length: DEVICES }, (_, i) => `10.77.0.${21 + i}`);
    for (const address of localAddresses) station.addClientAddress(address);
    sell = (seconds, during, atMs = 1500) =>
      new Promise((resolve, reject) => {
        const sessions = signIn();
        const child = spawn(node, [CLIENT, JSON.stringify({ origin: LAN_ORIGIN, caFile, mode: "sell", token, sessions, localAddresses, seconds, productId })]);
        let out = "";
        let err = "";
        child.stdout.on("data", (d) => (out += d));
        child.stderr.on("data", (d) => (err += d));
        child.on("exit", (code) => (code === 0 ? resolve(JSON.parse(out)) : reject(new Error(`lan client: ${err}`))));
        if (during) setTimeout(during, atMs);
      });
  }, 300_000);

  afterAll(async () => {
    await station?.close();
  });

  it("keeps every acknowledged sale when the page's process is killed, answers busy at once, and reloads the page", async () => {
    const main = await startStation();
    const group = main.child.pid!;
    const result = await sell(6, () => {
      for (const pid of processesOf(group, "WebKitWebProces")) process.kill(pid, "SIGKILL");
    });
    expect(result.failures["503 lan_busy"] ?? 0).toBeGreaterThan(0);
    expect(result.slowestRefusalMs, "a refusal while the page was gone waited").toBeLessThan(10_000);
    const restarted = await main.waitForReport((r) => r.step === "restarted" || r.step === "failed", 60_000);
    expect(restarted.step).toBe("restarted");
    expect(restarted.notice).toContain(ar.common.restarted);
    station.session.screenshot("host-restart-notice-ar");
    // The host dies too, without a checkpoint: only what each answer waited for is on the disk.
    process.kill(-group, "SIGKILL");
    await main.waitForExit(30_000);
    await expectAllKept(result.numbers);
  }, 300_000);

  it("keeps every acknowledged sale when the whole host is killed while devices sell", async () => {
    const main = await startStation();
    const group = main.child.pid!;
    const result = await sell(4, () => process.kill(-group, "SIGKILL"), 2500);
    await main.waitForExit(30_000);
    await expectAllKept(result.numbers);
  }, 300_000);

  it("keeps every sale of a burst stopped by SIGTERM, and a damaged database file loses none of them and reuses no number", async () => {
    const main = await startStation();
    const result = await sell(3, () => main.child.kill("SIGTERM"), 2900);
    await main.waitForExit(30_000);
    await expectAllKept(result.numbers);

    const file = join(station.session.dataFolder, "qantel.db.enc");
    const bytes = readFileSync(file);
    bytes[bytes.length >> 1] ^= 0x20;
    writeFileSync(file, bytes);
    await expectAllKept(result.numbers);
    expect(readdirSync(station.session.dataFolder).some((n) => n.startsWith("qantel.db.damaged-"))).toBe(true);

    // The shop goes on after the highest number it ever gave.
    const next = await startStation();
    const after = await sell(1);
    await next.stop();
    const highest = (numbers: string[]) => Math.max(...numbers.map((n) => Number(n.slice(-6))));
    expect(Math.min(...after.numbers.map((n) => Number(n.slice(-6))))).toBeGreaterThan(highest(result.numbers));
  }, 300_000);

  /**
   * Alt+F4 through the window manager, as a person closes the window. On a
   * busy machine the key can reach the display before the window has the
   * focus and be lost, so it is pressed again while the host has not begun
   * to stop (a second close of a stopping host changes nothing).
   */
  async function closeWindow(main: HostProcess) {
    const env = station.session.env;
    for (let press = 0; press < 3; press++) {
      const win = spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Qantel POS$"], { encoding: "utf8", env, timeout: 10_000 }).stdout.trim().split("\n")[0];
      if (!win) return; // the window is gone: the host is stopping
      spawnSync("xdotool", ["windowactivate", "--sync", win, "key", "--clearmodifiers", "alt+F4"], { env, timeout: 10_000 });
      if (await main.waitForExit(5_000).then(() => true, () => false)) return;
    }
  }

  it("writes a last checkpoint at a clean stop, by SIGHUP or by closing the window, and keeps every sale", async () => {
    for (const stop of ["SIGHUP", "close the window"] as const) {
      const main = await startStation();
      const result = await sell(2);
      if (stop === "SIGHUP") main.child.kill("SIGHUP");
      else await closeWindow(main);
      const exit = await main.waitForExit(30_000).catch((error) => {
        throw new Error(`${stop}: ${error.message}; the host's errors:\n${main.stderr()}`);
      });
      expect(exit.signal, stop).toBeNull();
      // The journal starts again on the image the stop wrote: a header and nothing more.
      expect(statSync(join(station.session.dataFolder, "qantel-journal.enc")).size, stop).toBeLessThan(512);
      await expectAllKept(result.numbers);
    }
  }, 300_000);
});
