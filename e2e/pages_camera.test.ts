// A tablet's camera as the till's scanner: Chromium's fake camera shows a still
// picture of a code (drawn by bwip-js, made a video by ffmpeg). Desktop
// Chromium has no BarcodeDetector, so this reads through the WebAssembly reader.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { buildPages, launchChromium, screenshotPath, startPreview, type Preview } from "./lib/preview";
import { CASHIER, tillImage } from "./lib/till_fixture";
import { withSignedInPage } from "./lib/signed_in_page";
import { canFakeCamera, fakeCameraOf } from "./lib/fake_camera";

const runs = canFakeCamera();
if (!runs) console.warn("the camera test is skipped: it needs ffmpeg");

/** The fixture's rice (0.800 a kg, scale code 123) on a weight label of 750 g. */
const LABEL = "2100123007509";

let dir: string;
let preview: Preview | undefined;
const browsers: Browser[] = [];
let shop: Uint8Array;

beforeAll(async () => {
  if (!runs) return;
  dir = mkdtempSync(join(tmpdir(), "qantel-camera-"));
  const [outDir, image, camera] = await Promise.all([
    Promise.resolve(buildPages()),
    tillImage({ settings: { require_shift: false } }),
    fakeCameraOf(LABEL, dir),
  ]);
  shop = image;
  preview = await startPreview(outDir);
  browsers.push(await launchChromium(camera));
}, 240_000);

afterAll(async () => {
  for (const b of browsers) await b.close().catch(() => {});
  await preview?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe.runIf(runs)("the camera on the sales screen", () => {
  it.each(["ar", "en"] as const)("reads a scale label like a scan: 0.750 kg of rice, added once (%s)", async (lang) => {
    const t = lang === "ar" ? ar : en;
    await withSignedInPage({ browser: browsers[0], url: preview!.url, image: shop, user: CASHIER, lang, viewport: { width: 1024, height: 768 } }, async (page) => {
      await page.getByRole("button", { name: t.pos.camera, exact: true }).click();
      const dialog = page.getByRole("dialog", { name: t.pos.camera_title });
      await dialog.getByText(t.pos.camera_read.replace("{{code}}", `\u2066${LABEL}\u2069`)).waitFor({ timeout: 30_000 });
      await page.screenshot({ path: screenshotPath(`pos-camera-${lang}`) });
      await dialog.locator(".dialog-foot").getByRole("button", { name: t.common.close }).click();
      const qty = page.getByLabel(`${t.common.qty} أرز`);
      await expect.poll(() => qty.inputValue()).toBe("0.75");
      expect(await page.locator(".cart-line").count()).toBe(1);
      await expect.poll(() => page.getByTestId("cart-total").innerText()).toContain("0.600");
      // The camera was let go.
      await expect.poll(() => page.evaluate(() => document.querySelectorAll("video").length)).toBe(0);
    });
  });
});
