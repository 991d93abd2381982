// LAN devices through the real host: the main station runs in a network
// namespace made here (10.77.0.1 on a veth pair) with LAN switched on, and a
// tablet is Chromium in the same namespace trusting the LAN CA through a fresh
// NSS profile. The tablet pairs with a code made on the main station's devices
// tab, signs in as a cashier and sells; the sale is in the main station's
// database and in its sealed file; unpaired on the main station, the tablet
// returns to pairing at its next request. Needs root (network namespaces).
import { spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { chromium, type Browser } from "playwright-core";
import "../web/src/services";
import { openDatabase, runMigrations } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { openHostSession, repoRoot, testHostBinary, type HostProcess, type HostSession } from "./lib/host";
import { screenshotPath } from "./lib/preview";
import { CASHIER, MANAGER, shopImage } from "./lib/shop_fixture";

const isRoot = process.getuid?.() === 0;
// Until the host's LAN service is part of this tree, the test has nothing to run against.
const hostHasLan = existsSync(join(repoRoot, "host/lan/lan_service.cc"));
const NS = `qlan${process.pid}`;
const ADDRESS = "10.77.0.1";
const ORIGIN = `https://${ADDRESS}:47800`;

let session: HostSession | undefined;
let scratch = "";
let nsMade = false;
let browser: Browser | undefined;
const running: HostProcess[] = [];

function sh(command: string, args: string[]): string {
  const result = spawnSync(command, args, { encoding: "utf8", timeout: 20_000 });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${result.stderr || result.error}`);
  return result.stdout;
}

/** An executable that runs `binary` inside the namespace with the caller's environment. */
function inNamespace(name: string, binary: string, env: Record<string, string> = {}): string {
  const file = join(scratch, name);
  const vars = Object.entries(env).map(([k, v]) => `${k}='${v}' `).join("");
  writeFileSync(file, `#!/bin/sh\nexec ip netns exec ${NS} env ${vars}${binary} "$@"\n`);
  chmodSync(file, 0o755);
  return file;
}

/** The shop: a manager, a cashier, one product, and LAN switched on. */
async function seedImage(): Promise<Uint8Array> {
  const db = await openDatabase({ data: await shopImage() });
  await runMigrations(db);
  await db.run("INSERT INTO products (sku, name, price_sell, stock_qty) VALUES ('TEA', 'شاي', 1000, 10000)");
  await db.run("INSERT INTO app_state (key, value) VALUES ('lan_enabled', '1')");
  const image = await db.snapshot();
  await db.close();
  return image;
}

const pageHelpers = `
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
`;

/** First launch: waits for the app to settle, stores the seed as the database, and reports. */
function seedScript(image: Uint8Array): string {
  return `(() => { ${pageHelpers}
  run(async () => {
    await until("the setup screen", () => field("confirm"));
    await new Promise((r) => setTimeout(r, 1500));
    const bytes = Uint8Array.from(atob("${Buffer.from(image).toString("base64")}"), (c) => c.charCodeAt(0));
    await hostBridge.invoke("db_save", bytes);
    await report({ step: "seeded" });
  });
})();`;
}

/** The main station: the manager signs in, opens the devices tab, makes a code; unpairs "Tablet" on Ctrl+Shift+F12. */
const mainScript = `(() => { ${pageHelpers}
  let unpair;
  const asked = new Promise((r) => (unpair = r));
  addEventListener("keydown", (e) => { if (e.ctrlKey && e.shiftKey && e.key === "F12") unpair(); }, true);
  run(async () => {
    await until("the sign-in screen", () => field("username") && field("password"));
    fill("username", ${JSON.stringify(MANAGER.username)});
    fill("password", ${JSON.stringify(MANAGER.password)});
    document.querySelector("form.auth-form").requestSubmit();
    await until("the layout", () => document.querySelector(".sidebar"));
    [...document.querySelectorAll(".nav-item")].find((b) => b.textContent.includes(${JSON.stringify(ar.nav.settings)})).click();
    const add = await until("the pairing button", () =>
      [...document.querySelectorAll("button")].find((b) => b.textContent.includes(${JSON.stringify(ar.lan.add_device)})));
    add.click();
    const code = await until("the code", () => document.querySelector(".pair-code")?.textContent);
    await report({
      step: "code",
      code,
      urls: [...document.querySelectorAll(".lan-url")].map((e) => e.textContent),
      fingerprint: document.querySelector(".lan-fingerprint")?.textContent,
    });
    await asked;
    // The tab in English too, for its photograph; then the device is unpaired.
    document.querySelector('button[aria-label="English"]').click();
    await until("the English tab", () =>
      [...document.querySelectorAll("h2")].some((h) => h.textContent === ${JSON.stringify(en.lan.devices)}));
    await report({ step: "english" });
    await new Promise((r) => setTimeout(r, 1500));
    const row = () => [...document.querySelectorAll(".table tbody tr")].find((tr) => tr.textContent.includes("Tablet"));
    (await until("the tablet's row", row)).querySelector("button").click();
    (await until("the confirmation", () => document.querySelector(".dialog .btn-danger"))).click();
    await until("the row to go", () => !row());
    await report({ step: "unpaired" });
  });
})();`;

/** After a restart: the sealed database as the host loads it. */
const loadScript = `(() => { ${pageHelpers}
  run(async () => {
    const image = new Uint8Array(await hostBridge.invoke("db_load"));
    let text = "";
    for (let i = 0; i < image.length; i += 8192) text += String.fromCharCode(...image.subarray(i, i + 8192));
    await report({ step: "loaded", image: btoa(text) });
  });
})();`;

async function stopAll() {
  await Promise.allSettled(running.splice(0).map((p) => p.stop()));
}

beforeAll(async () => {
  if (!isRoot || !hostHasLan) return;
  scratch = mkdtempSync(join(tmpdir(), "qantel-lan-e2e-"));
  sh("ip", ["netns", "add", NS]);
  nsMade = true;
  sh("ip", ["-n", NS, "link", "set", "lo", "up"]);
  sh("ip", ["-n", NS, "link", "add", "va", "type", "veth", "peer", "name", "vb"]);
  sh("ip", ["-n", NS, "addr", "add", `${ADDRESS}/24`, "dev", "va"]);
  sh("ip", ["-n", NS, "link", "set", "va", "up"]);
  sh("ip", ["-n", NS, "link", "set", "vb", "up"]);
  session = await openHostSession({ busSocketFile: true });
}, 60_000);

afterAll(async () => {
  await browser?.close().catch(() => {});
  await stopAll();
  await session?.close();
  if (nsMade) spawnSync("ip", ["netns", "del", NS]);
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe("LAN devices through the real host", () => {
  it.skipIf(!isRoot || !hostHasLan)(
    "a tablet pairs, signs in as a cashier and sells through the main station, and is shut out once unpaired (needs root and the host's LAN service)",
    async () => {
      const host = inNamespace("qantel-in-ns", testHostBinary);

      // The seed becomes the main station's database; SIGKILL, so no closing save replaces it.
      const seeding = await session!.launch({ binary: host, script: seedScript(await seedImage()) });
      running.push(seeding);
      expect(await seeding.waitForReport((r) => r.step !== undefined, 60_000)).toEqual({ step: "seeded" });
      seeding.child.kill("SIGKILL");
      await stopAll();

      // The main station: LAN starts at start-up because the switch is on.
      const main = await session!.launch({ binary: host, script: mainScript });
      running.push(main);
      const made = await main.waitForReport((r) => r.step === "code" || r.step === "failed", 60_000);
      expect(made).toMatchObject({ step: "code", urls: [ORIGIN] });
      expect(made.code).toMatch(/^[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{8}$/);
      await new Promise((r) => setTimeout(r, 500));
      session!.screenshot("lan-host-devices-tab-ar");

      // The tablet trusts the LAN CA it downloads, in a fresh NSS profile.
      const home = join(scratch, "home");
      const nssdb = join(home, ".pki/nssdb");
      sh("mkdir", ["-p", nssdb]);
      const ca = join(scratch, "qantel-ca.crt");
      sh("ip", ["netns", "exec", NS, "curl", "-sS", "--insecure", "-o", ca, `${ORIGIN}/qantel-ca.crt`]);
      sh("certutil", ["-d", `sql:${nssdb}`, "-N", "--empty-password"]);
      sh("certutil", ["-d", `sql:${nssdb}`, "-A", "-t", "C,,", "-n", "Qantel LAN CA", "-i", ca]);
      browser = await chromium.launch({
        executablePath: inNamespace("chromium-in-ns", "/usr/bin/chromium", { HOME: home }),
        headless: true,
        args: ["--no-sandbox", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
        timeout: 30_000,
      });
      const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
      const page = await context.newPage();
      const errors: string[] = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.clock.install();
      await page.goto(ORIGIN);

      await page.getByLabel(ar.lan.pair_code).fill(made.code.toLowerCase());
      await page.getByLabel(ar.lan.device_name).fill("Tablet");
      await page.getByRole("button", { name: ar.lan.pair }).click();
      await page.locator("input[name=username]").waitFor({ timeout: 20_000 });
      await page.locator("input[name=username]").fill(CASHIER.username);
      await page.locator("input[name=password]").fill(CASHIER.password);
      await page.locator("button[type=submit]").click();
      await page.locator(".sidebar").waitFor({ timeout: 20_000 });
      expect(await page.locator(".nav-item").count()).toBe(3);
      await page.screenshot({ path: screenshotPath("lan-host-tablet-signed-in-ar") });

      // A sale from the tablet through the listener and the relay.
      const { sale, listed } = await page.evaluate(async ({ username, password }) => {
        const post = async (sessionToken: string, op: string, arg?: unknown) => {
          const res = await fetch("/api", {
            method: "POST",
            headers: { "content-type": "application/json", "x-device": localStorage.getItem("qantel.device") ?? "", "x-session": sessionToken },
            body: JSON.stringify({ op, arg }),
          });
          return [res.status, await res.json()] as const;
        };
        const [, login] = await post("", "login", { username, password });
        const [, products] = await post(login.ok.session, "listProducts", {});
        const lines = [{ productId: products.ok[0].id, qty: 2000 }];
        const short = await post(login.ok.session, "checkout", { lines, payments: [{ method: "cash", amount: 1750 }] });
        const paid = await post(login.ok.session, "checkout", { lines, payments: [{ method: "cash", amount: 5000 }] });
        const [, invoices] = await post(login.ok.session, "listInvoices", {});
        return { sale: { short, paid }, listed: invoices.ok.map((i: { number: string }) => i.number) };
      }, CASHIER);
      expect(sale.short).toEqual([200, { error: "underpaid", params: { missing: 250 } }]);
      expect(sale.paid[1].ok).toMatchObject({ total: 2000, change_given: 3000, cashier: CASHIER.display_name });
      const number = sale.paid[1].ok.number as string;
      expect(listed).toEqual([number]);

      // Unpaired on the main station: the tablet's next request sends it back to pairing.
      await new Promise((r) => setTimeout(r, 1000));
      const win = sh("xdotool", ["search", "--onlyvisible", "--name", "^Qantel POS$"]).trim().split("\n")[0];
      sh("xdotool", ["windowactivate", "--sync", win, "key", "--clearmodifiers", "ctrl+shift+F12"]);
      expect(await main.waitForReport((r) => r.step === "english" || r.step === "failed", 30_000)).toEqual({ step: "english" });
      await new Promise((r) => setTimeout(r, 500));
      session!.screenshot("lan-host-devices-tab-en");
      expect(await main.waitForReport((r) => r.step === "unpaired" || r.step === "failed", 60_000)).toEqual({ step: "unpaired" });
      await page.clock.runFor(61_000);
      await page.getByLabel(ar.lan.pair_code).waitFor({ timeout: 20_000 });
      expect(await page.evaluate(() => localStorage.getItem("qantel.device"))).toBeNull();
      expect(errors).toEqual([]);
      await context.close();

      // The sale is in the sealed file: a clean stop, a restart, and the host's own load.
      await stopAll();
      const reader = await session!.launch({ binary: host, script: loadScript });
      running.push(reader);
      const loaded = await reader.waitForReport((r) => r.step === "loaded" || r.step === "failed", 60_000);
      expect(loaded.step).toBe("loaded");
      const stored = await openDatabase({ data: Buffer.from(loaded.image, "base64") });
      expect(await stored.get("SELECT total, status FROM invoices WHERE number = ?", [number])).toEqual({ total: 2000, status: "completed" });
      expect(await stored.get("SELECT name, revoked_at IS NOT NULL AS revoked FROM devices")).toEqual({ name: "Tablet", revoked: 1 });
      await stored.close();
    },
    240_000,
  );
});
