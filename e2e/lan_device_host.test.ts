// LAN devices through the real host: the main station runs in a network
// namespace with LAN switched on, and a tablet is Chromium in the same
// namespace trusting the LAN CA through a fresh NSS profile. The tablet pairs
// with a code made on the main station's devices tab, signs in as a cashier
// and sells; the sale is in the main station's database and in its sealed
// file; unpaired on the main station, the tablet returns to pairing at its
// next request. Needs root (network namespaces).
import { statSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { chromium, type Browser } from "playwright-core";
import { openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { LAN_ORIGIN, lanShopImage, makePairingCode, openLanStation, pageHelpers, type LanStation } from "./lib/lan_station";
import { screenshotPath } from "./lib/preview";
import { CASHIER } from "./lib/shop_fixture";

const isRoot = process.getuid?.() === 0;

/** The main station: a pairing code; on Ctrl+Shift+F12 the tab in English, then "Tablet" unpaired. */
const mainScript = `(() => { ${pageHelpers}
  const asked = keyPressed("F12");
  const goOn = keyPressed("F11");
  run(async () => {
    await until("the sign-in screen", () => field("username") && field("password"));
    await report({ step: "signin" });
    await goOn;
    ${makePairingCode}
    await report({ step: "code", code, urls: [...document.querySelectorAll(".lan-url")].map((e) => e.textContent) });
    await asked;
    document.querySelector('button[aria-label="English"]').click();
    await until("the English tab", () =>
      [...document.querySelectorAll("h2")].some((h) => h.textContent === ${JSON.stringify(en.lan.devices)}));
    // The tablet paired with the shown code: the tab says it is used, and offers a new one.
    const used = await until("the used code", () => document.querySelector(".pair-code-spent")?.textContent);
    const heading = [...document.querySelectorAll(".lan-box h3")].map((h) => h.textContent);
    const offered = [...document.querySelectorAll(".lan-box button")].map((b) => b.textContent);
    await report({ step: "english", used, heading, offered });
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

let station: LanStation | undefined;
let browser: Browser | undefined;

beforeAll(async () => {
  if (isRoot) station = await openLanStation(await lanShopImage());
}, 120_000);

afterAll(async () => {
  await browser?.close().catch(() => {});
  await station?.close();
});

describe("LAN devices through the real host", () => {
  it.skipIf(!isRoot)(
    "a tablet pairs, signs in as a cashier and sells through the main station, and is shut out once unpaired (needs root)",
    async () => {
      // LAN starts at start-up because the switch is on: the listener answers before anyone signs in.
      const main = await station!.launch(mainScript);
      expect(await main.waitForReport((r) => r.step === "signin" || r.step === "failed", 60_000)).toEqual({ step: "signin" });
      await expect.poll(() => statSync(station!.fetchCa()).size, { timeout: 10_000 }).toBeGreaterThan(100);
      station!.press("F11");
      const made = await main.waitForReport((r) => r.step === "code" || r.step === "failed", 60_000);
      expect(made).toMatchObject({ step: "code", urls: [LAN_ORIGIN] });
      expect(made.code).toMatch(/^[ABCDEFGHJKMNPQRSTUVWXYZ2-9]{8}$/);
      await new Promise((r) => setTimeout(r, 500));
      station!.session.screenshot("lan-host-devices-tab-ar");

      // Real certificate checks: no ignoring of errors, the CA trusted in a fresh profile.
      browser = await chromium.launch({
        executablePath: station!.inNamespace("chromium-in-ns", "/usr/bin/chromium", { HOME: station!.trustingHome() }),
        headless: true,
        args: ["--no-sandbox", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
        timeout: 30_000,
      });
      const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
      const page = await context.newPage();
      const errors: string[] = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.clock.install();
      await page.goto(LAN_ORIGIN);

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

      // Unpaired on the main station: the tablet's next request (the minute's refresh) sends it back to pairing.
      station!.press("F12");
      expect(await main.waitForReport((r) => r.step === "english" || r.step === "failed", 30_000)).toEqual({
        step: "english",
        used: made.code,
        heading: expect.arrayContaining([en.lan.code_used]),
        offered: [en.lan.new_code],
      });
      await new Promise((r) => setTimeout(r, 500));
      station!.session.screenshot("lan-host-devices-tab-en");
      expect(await main.waitForReport((r) => r.step === "unpaired" || r.step === "failed", 60_000)).toEqual({ step: "unpaired" });
      await page.clock.runFor(61_000);
      await page.getByLabel(ar.lan.pair_code).waitFor({ timeout: 20_000 });
      expect(await page.evaluate(() => localStorage.getItem("qantel.device"))).toBeNull();
      expect(errors).toEqual([]);
      await context.close();

      // The sale is in the sealed file: a clean stop, a restart, and the host's own load.
      await station!.stopHosts();
      const reader = await station!.launch(loadScript);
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
