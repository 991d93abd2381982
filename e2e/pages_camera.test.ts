// A tablet's camera as the till's scanner: Chromium's fake camera shows a still
// picture of a code (drawn by bwip-js, made a video by ffmpeg). Desktop
// Chromium has no BarcodeDetector, so this reads through the WebAssembly reader.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import bwipjs from "bwip-js/node";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { en } from "../web/src/i18n/en";
import { buildPages, launchChromium, screenshotPath, startPreview, type Preview } from "./lib/preview";
import { CASHIER, tillImage } from "./lib/till_fixture";
import { withSignedInPage } from "./lib/signed_in_page";

const runs = existsSync("/usr/bin/ffmpeg");
if (!runs) console.warn("the camera test is skipped: it needs ffmpeg");

/** The fixture's rice (0.800 a kg, scale code 123) on a weight label of 750 g. */
const LABEL = "2100123007509";

let dir: string;
let preview: Preview | undefined;
const browsers: Browser[] = [];
let shop: Uint8Array;

/** A video of one still picture: `code` as an EAN-13 on white, as a phone's camera would see it. */
async function cameraVideo(code: string): Promise<string> {
  const png = await bwipjs.toBuffer({ bcid: "ean13", text: code, scale: 3, height: 22, includetext: true, backgroundcolor: "FFFFFF", padding: 12 });
  writeFileSync(join(dir, "code.png"), png);
  const video = join(dir, "camera.y4m");
  const r = spawnSync("ffmpeg", ["-v", "error", "-y", "-loop", "1", "-i", join(dir, "code.png"), "-frames:v", "30",
    "-vf", "scale=-2:ih,pad=640:480:(ow-iw)/2:(oh-ih)/2:white,format=yuv420p", "-r", "15", video], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`ffmpeg: ${r.stderr}`);
  return video;
}

beforeAll(async () => {
  if (!runs) return;
  dir = mkdtempSync(join(tmpdir(), "qantel-camera-"));
  const [outDir, image, video] = await Promise.all([
    Promise.resolve(buildPages()),
    tillImage({ settings: { require_shift: false } }),
    cameraVideo(LABEL),
  ]);
  shop = image;
  preview = await startPreview(outDir);
  browsers.push(
    await launchChromium(["--use-fake-device-for-media-stream", `--use-file-for-fake-video-capture=${video}`, "--use-fake-ui-for-media-stream"]),
  );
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
