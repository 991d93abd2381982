// A main station with LAN on inside a private network namespace, for the
// LAN end-to-end test and benchmark: the namespace (10.77.0.1 on a veth
// pair), executables that run inside it, the seeded shop, and page-script
// pieces for the test host. Everything made here is removed by `close`.
import { spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import "../../web/src/api";
import { openDatabase, runMigrations } from "../../web/src/core/db";
import { ar } from "../../web/src/i18n/ar";
import { hostOnlyScript, openHostSession, testHostBinary, type HostProcess, type HostSession } from "./host";
import { MANAGER, shopImage } from "./shop_fixture";

export const LAN_ADDRESS = "10.77.0.1";
export const LAN_ORIGIN = `https://${LAN_ADDRESS}:47800`;

export function sh(command: string, args: string[]): string {
  const result = spawnSync(command, args, { encoding: "utf8", timeout: 60_000, maxBuffer: 64 << 20 });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${result.stderr || result.error}`);
  return result.stdout;
}

/** The shop: a manager, a cashier, one product with ample stock, and LAN switched on. */
export async function lanShopImage(): Promise<Uint8Array> {
  const db = await openDatabase({ data: await shopImage() });
  await runMigrations(db);
  await db.run("INSERT INTO products (sku, name, price_sell, stock_qty) VALUES ('TEA', 'شاي', 1000, 1000000000)");
  await db.run("INSERT INTO app_state (key, value) VALUES ('lan_enabled', '1')");
  const image = await db.snapshot();
  await db.close();
  return image;
}

/** Page-script helpers: report, until, fill, and run (reports a failure as step "failed"). */
export const pageHelpers = `
  const report = (value) => hostBridge.invoke("test_report", value);
  const until = async (what, test, ms = 40000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = test();
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out waiting for " + what);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const field = (name) => document.querySelector('input[name="' + name + '"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const fill = (name, value) => {
    setValue.call(field(name), value);
    field(name).dispatchEvent(new Event("input", { bubbles: true }));
  };
  const run = (body) => {
    const start = () => body().catch((error) => report({ step: "failed", error: String(error && error.stack || error) }));
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
    else start();
  };
  const keyPressed = (key) => new Promise((resolve) =>
    addEventListener("keydown", (e) => { if (e.ctrlKey && e.shiftKey && e.key === key) resolve(); }, true));
`;

/** Page-script steps: the manager signs in, opens the devices tab and makes a pairing code (in `code`). */
export const makePairingCode = `
  await until("the sign-in screen", () => field("username") && field("password"));
  fill("username", ${JSON.stringify(MANAGER.username)});
  fill("password", ${JSON.stringify(MANAGER.password)});
  document.querySelector("form.auth-form").requestSubmit();
  await until("the layout", () => document.querySelector(".sidebar"));
  [...document.querySelectorAll(".nav-item")].find((b) => b.textContent.includes(${JSON.stringify(ar.nav.settings)})).click();
  (await until("the devices tab", () =>
    [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent === ${JSON.stringify(ar.settings.devices)}))).click();
  // The first code, or a new one once a device used the last ("New code").
  const newCode = async () => {
    const before = document.querySelector(".pair-code")?.textContent;
    const add = await until("the pairing button", () =>
      [...document.querySelectorAll("button")].find((b) =>
        [${JSON.stringify(ar.lan.add_device)}, ${JSON.stringify(ar.lan.new_code)}].some((text) => b.textContent.includes(text))));
    add.click();
    return until("the code", () => {
      const shown = document.querySelector(".pair-code")?.textContent;
      return shown !== before && shown;
    });
  };
  const code = await newCode();
`;

export interface LanStation {
  readonly session: HostSession;
  readonly scratch: string;
  /** Runs `binary` inside the namespace, with extra environment variables. */
  inNamespace(name: string, binary: string, env?: Record<string, string>): string;
  /** Starts the test host inside the namespace with a page script. */
  launch(script: string): Promise<HostProcess>;
  /** Downloads the LAN CA (DER) from the listener and gives its file. */
  fetchCa(): string;
  /** A fresh NSS profile trusting the LAN CA; gives the HOME to run Chromium with. */
  trustingHome(): string;
  /** Adds an address on the namespace's other veth end, for a client that needs an address of its own. */
  addClientAddress(address: string): void;
  /** Presses Ctrl+Shift+`key` in the main window (the page scripts' signal). */
  press(key: string): void;
  /** Stops the running hosts (clean stop). */
  stopHosts(): Promise<void>;
  close(): Promise<void>;
}

/** Makes the namespace and a host session, and seeds the main station's database. Needs root. */
export async function openLanStation(image: Uint8Array): Promise<LanStation> {
  const ns = `qlan${process.pid}`;
  const scratch = mkdtempSync(join(tmpdir(), "qantel-lan-"));
  const running: HostProcess[] = [];
  let session: HostSession | undefined;
  const close = async () => {
    await Promise.allSettled(running.splice(0).map((p) => p.stop()));
    await session?.close();
    spawnSync("ip", ["netns", "del", ns]);
    rmSync(scratch, { recursive: true, force: true });
  };
  try {
    sh("ip", ["netns", "add", ns]);
    sh("ip", ["-n", ns, "link", "set", "lo", "up"]);
    sh("ip", ["-n", ns, "link", "add", "va", "type", "veth", "peer", "name", "vb"]);
    sh("ip", ["-n", ns, "addr", "add", `${LAN_ADDRESS}/24`, "dev", "va"]);
    sh("ip", ["-n", ns, "link", "set", "va", "up"]);
    sh("ip", ["-n", ns, "link", "set", "vb", "up"]);
    // A socket file: the namespace cannot reach an abstract one.
    session = await openHostSession({ busSocketFile: true });
  } catch (error) {
    await close();
    throw error;
  }
  const inNamespace = (name: string, binary: string, env: Record<string, string> = {}) => {
    const file = join(scratch, name);
    const vars = Object.entries(env).map(([k, v]) => `${k}='${v}' `).join("");
    writeFileSync(file, `#!/bin/sh\nexec ip netns exec ${ns} env ${vars}${binary} "$@"\n`);
    chmodSync(file, 0o755);
    return file;
  };
  const host = inNamespace("qantel-in-ns", testHostBinary);
  const station: LanStation = {
    session,
    scratch,
    inNamespace,
    async launch(script) {
      const app = await session!.launch({ binary: host, script });
      running.push(app);
      return app;
    },
    fetchCa() {
      const ca = join(scratch, "qantel-ca.crt");
      sh("ip", ["netns", "exec", ns, "curl", "-sS", "--insecure", "-o", ca, `${LAN_ORIGIN}/qantel-ca.crt`]);
      return ca;
    },
    trustingHome() {
      const home = join(scratch, "home");
      const nssdb = join(home, ".pki/nssdb");
      mkdirSync(nssdb, { recursive: true });
      sh("certutil", ["-d", `sql:${nssdb}`, "-N", "--empty-password"]);
      sh("certutil", ["-d", `sql:${nssdb}`, "-A", "-t", "C,,", "-n", "Qantel LAN CA", "-i", station.fetchCa()]);
      return home;
    },
    addClientAddress(address) {
      sh("ip", ["-n", ns, "addr", "add", `${address}/24`, "dev", "vb"]);
    },
    press(key) {
      const win = sh("xdotool", ["search", "--onlyvisible", "--name", "^Qantel POS$"]).trim().split("\n")[0];
      sh("xdotool", ["windowactivate", "--sync", win, "key", "--clearmodifiers", `ctrl+shift+${key}`]);
    },
    async stopHosts() {
      await Promise.allSettled(running.splice(0).map((p) => p.stop()));
    },
    close,
  };
  try {
    // The host stores the seed before its window opens; the page of this
    // launch never reaches the host, so nothing saves over it.
    const seed = join(scratch, "seed.db");
    writeFileSync(seed, image);
    const seeding = await session.launch({ binary: host, script: hostOnlyScript("return 'seeded';"), env: { QANTEL_TEST_SEED_IMAGE: seed } });
    running.push(seeding);
    const seeded = await seeding.waitForReport(undefined, 60_000);
    if (seeded.result !== "seeded") throw new Error(`seeding failed: ${JSON.stringify(seeded)}`);
    await station.stopHosts();
  } catch (error) {
    await close();
    throw error;
  }
  return station;
}
