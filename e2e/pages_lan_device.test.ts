// A LAN device's page in Chromium: the built application served under an
// https address, its "/api" requests answered by a main station's real LAN
// handler running here on real SQLite. (The real host's listener in front of
// it is covered by lan_device_host.test.ts.)
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page, Route } from "playwright-core";
import "../web/src/api";
import { openDatabase, runMigrations } from "../web/src/core/db";
import type { Database } from "../web/src/core/db/types";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { LanHost } from "../web/src/lan/lan_host";
import { dispatch } from "../web/src/core/ops";
import { buildPages, launchChromium, screenshotPath } from "./lib/preview";
import { CASHIER, shopImage } from "./lib/shop_fixture";
import { canFakeCamera, fakeCameraOf } from "./lib/fake_camera";

const ORIGIN = "https://10.77.0.1:47800";
const TEA_BARCODE = "6281000000014";
const MANAGER_ACTOR = { id: 1, username: "manager", display_name: "Salim", role: "manager", active: 1 } as const;
const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".woff2": "font/woff2",
};

let outDir: string;
let browser: Browser | undefined;
/** A browser whose camera shows the tea's barcode. */
let withCamera: Browser | undefined;
let cameraDir: string | undefined;
let db: Database;
let host: LanHost;
let productId: number;

beforeAll(async () => {
  outDir = buildPages();
  db = await openDatabase({ data: await shopImage() });
  await runMigrations(db);
  host = new LanHost(db);
  const { lastId } = await db.run(
    "INSERT INTO products (sku, barcode, name, price_sell, stock_qty) VALUES ('TEA', ?, 'شاي', 1000, 10000)",
    [TEA_BARCODE],
  );
  productId = lastId;
  browser = await launchChromium();
  if (canFakeCamera()) {
    cameraDir = mkdtempSync(join(tmpdir(), "qantel-lan-camera-"));
    withCamera = await launchChromium(await fakeCameraOf(TEA_BARCODE, cameraDir));
  }
}, 240_000);

afterAll(async () => {
  await browser?.close().catch(() => {});
  await withCamera?.close().catch(() => {});
  if (cameraDir) rmSync(cameraDir, { recursive: true, force: true });
  await db?.close();
});

/** Files of the build, and "/api" through the LAN handler as the host would relay it. */
async function serve(route: Route) {
  const request = route.request();
  const path = new URL(request.url()).pathname;
  if (path === "/api" && request.method() === "POST") {
    const headers = request.headers();
    const [status, answer] = await host.handle(headers["x-device"] ?? "", headers["x-session"] ?? "", request.postData() ?? "");
    return route.fulfill({ status, contentType: "application/json", body: JSON.stringify(answer) });
  }
  const file = join(outDir, path === "/" ? "index.html" : path);
  const found = !path.includes("..") && existsSync(file) && extname(file) !== "";
  const name = found ? file : join(outDir, "index.html");
  return route.fulfill({ status: 200, contentType: TYPES[extname(name)] ?? "application/octet-stream", body: readFileSync(name) });
}

async function withDevice(lang: "ar" | "en", run: (page: Page) => Promise<void>, on = browser!) {
  const context = await on.newContext({ viewport: { width: 1024, height: 768 } });
  await context.route(`${ORIGIN}/**`, serve);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.clock.install();
    await page.goto(`${ORIGIN}/favicon.png`);
    await page.evaluate((l) => localStorage.setItem("qantel.lang", l), lang);
    await page.goto(ORIGIN);
    await run(page);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}

describe("a LAN device in the browser", () => {
  it.each([
    ["ar", ar],
    ["en", en],
  ] as const)("pairs, signs in as a cashier, sells, and is sent back to pairing once unpaired (%s)", async (lang, texts) => {
    await withDevice(lang, async (page) => {
      const code = page.getByLabel(texts.lan.pair_code);
      await code.waitFor({ timeout: 20_000 });
      await page.screenshot({ path: screenshotPath(`lan-pairing-${lang}`) });
      // Touch-sized controls with names from the catalogue.
      const pair = page.getByRole("button", { name: texts.lan.pair });
      expect((await pair.boundingBox())!.height).toBeGreaterThanOrEqual(44);
      expect(await page.getByRole("link", { name: texts.lan.get_cert }).getAttribute("href")).toBe("/qantel-ca.crt");

      await code.fill("WRONG234");
      await page.getByLabel(texts.lan.device_name).fill(`Tablet ${lang}`);
      await pair.click();
      await expect.poll(() => page.locator(".form-error").innerText()).toBe(texts.errors.pair_invalid);

      await code.fill(host.newPairCode().code.toLowerCase());
      await pair.click();
      await page.locator("input[name=username]").waitFor({ timeout: 20_000 });
      expect(await page.getByText(texts.auth.support_login).count()).toBe(0);
      await page.locator("input[name=username]").fill(CASHIER.username);
      await page.locator("input[name=password]").fill(CASHIER.password);
      await page.locator("button[type=submit]").click();
      await page.locator(".sidebar").waitFor({ timeout: 20_000 });
      expect(await page.locator(".nav-item").count()).toBe(3);
      await page.screenshot({ path: screenshotPath(`lan-signed-in-${lang}`) });

      // A sale from this device: its token, a session of its own, the same "/api".
      const { short, paid } = await page.evaluate(
        async ({ id, username, password }) => {
          const post = async (session: string, op: string, arg: unknown) => {
            const res = await fetch("/api", {
              method: "POST",
              headers: {
                "content-type": "application/json",
                "x-device": localStorage.getItem("qantel.device") ?? "",
                "x-session": session,
              },
              body: JSON.stringify({ op, arg }),
            });
            return [res.status, await res.json()] as const;
          };
          const [, login] = await post("", "login", { username, password });
          const sale = (amount: number) => ({ lines: [{ productId: id, qty: 1000 }], payments: [{ method: "cash", amount }] });
          return { short: await post(login.ok.session, "checkout", sale(750)), paid: await post(login.ok.session, "checkout", sale(1000)) };
        },
        { id: productId, ...CASHIER },
      );
      expect(short).toEqual([200, { error: "underpaid", params: { missing: 250 } }]);
      const number = paid[1].ok.number as string;
      expect(await db.get("SELECT total, status FROM invoices WHERE number = ?", [number])).toEqual({ total: 1000, status: "completed" });

      // Unpaired on the main station: the minute's refresh is the next request.
      const deviceId = (await db.get<{ id: number }>("SELECT id FROM devices WHERE name = ?", [`Tablet ${lang}`]))!.id;
      await dispatch(db, { actor: MANAGER_ACTOR, clock: () => new Date(), local: true }, "revokeDevice", deviceId);
      await page.clock.runFor(61_000);
      await code.waitFor({ timeout: 20_000 });
      expect(await page.evaluate(() => localStorage.getItem("qantel.device"))).toBeNull();
    });
  });
});

describe.runIf(canFakeCamera())("a tablet's camera over the LAN", () => {
  it("pairs, opens a shift and sells the tea its camera reads", async () => {
    const t = en;
    const before = (await db.get<{ n: number }>("SELECT count(*) AS n FROM invoices"))!.n;
    await withDevice(
      "en",
      async (page) => {
        await page.getByLabel(t.lan.pair_code).fill(host.newPairCode().code);
        await page.getByLabel(t.lan.device_name).fill("Camera tablet");
        await page.getByRole("button", { name: t.lan.pair }).click();
        await page.locator("input[name=username]").waitFor({ timeout: 20_000 });
        await page.locator("input[name=username]").fill(CASHIER.username);
        await page.locator("input[name=password]").fill(CASHIER.password);
        await page.locator("button[type=submit]").click();
        await page.getByLabel(t.shift.float).fill("0");
        await page.getByRole("button", { name: t.shift.open, exact: true }).click();

        const camera = page.getByRole("button", { name: t.pos.camera, exact: true });
        expect((await camera.boundingBox())!.height).toBeGreaterThanOrEqual(44);
        await camera.click();
        const dialog = page.getByRole("dialog", { name: t.pos.camera_title });
        await dialog.getByText(t.pos.camera_read.replace("{{code}}", `\u2066${TEA_BARCODE}\u2069`)).waitFor({ timeout: 30_000 });
        await dialog.locator(".dialog-foot").getByRole("button", { name: t.common.close }).click();
        await expect.poll(() => page.getByLabel(`${t.common.qty} شاي`).inputValue()).toBe("1");

        await page.keyboard.press("F9");
        await page.getByRole("button", { name: t.pos.methods.cash }).click();
        await page.getByRole("button", { name: t.pos.complete_sale }).click();
        await page.getByRole("dialog").getByText(t.pos.sold).waitFor();
        await expect.poll(async () => (await db.get<{ n: number }>("SELECT count(*) AS n FROM invoices"))!.n).toBe(before + 1);
        expect(await db.get("SELECT total, status FROM invoices ORDER BY id DESC LIMIT 1")).toEqual({ total: 1000, status: "completed" });
      },
      withCamera,
    );
  });
});
