// Printing outside the host (a LAN device, a plain browser): the receipt view
// in Chromium prints the receipt on open and the warranty certificate through
// the print dialog, each with only its document in the print area, at its size.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { printHarnessScript } from "./lib/print_harness";
import { buildPages, launchChromium, screenshotPath, startPreview, type Preview } from "./lib/preview";
import { arabicSale, type SaleFixture } from "./lib/sale_fixture";

let preview: Preview;
let browser: Browser;
let sale: SaleFixture;

beforeAll(async () => {
  [sale] = await Promise.all([arabicSale()]);
  preview = await startPreview(buildPages());
  browser = await launchChromium();
}, 240000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
});

describe("the receipt view in a browser", () => {
  it.each(["ar", "en"] as const)("opens the print dialog for the receipt and the certificate (%s)", async (lang) => {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    // The dialog is stubbed: it records what would be printed.
    await page.addInitScript(() => {
      const calls: { text: string; printArea: boolean; size: string }[] = [];
      (window as unknown as { __printCalls: typeof calls }).__printCalls = calls;
      window.print = () => {
        calls.push({
          text: document.getElementById("print-root")?.textContent ?? "",
          printArea: document.body.classList.contains("has-print-area"),
          size: document.getElementById("print-size-rule")?.textContent ?? "",
        });
      };
    });
    await page.addInitScript(printHarnessScript({ ...sale, lang, printers: { receipt: "Thermal 80", warranty: "Office" } }));
    await page.goto(preview.url);
    const result = await page.waitForFunction(() => (window as unknown as { __printHarnessResult?: unknown }).__printHarnessResult, null, {
      timeout: 60000,
    });
    expect(await result.jsonValue()).toMatchObject({ ok: true, result: { back: true } });
    const calls = await page.evaluate(() => (window as unknown as { __printCalls: { text: string; printArea: boolean; size: string }[] }).__printCalls);
    expect(calls).toHaveLength(2);
    const [receipt, certificate] = calls;
    expect(receipt.printArea && certificate.printArea).toBe(true);
    expect(receipt.text).toContain(sale.invoice.number);
    expect(receipt.size).toMatch(/size: 80mm \d+mm; margin: 0;/);
    expect(certificate.text).toContain(lang === "ar" ? "شهادة ضمان" : "Warranty certificate");
    expect(certificate.size).toContain("size: 148mm 210mm;");
    await page.screenshot({ path: screenshotPath(`receipt-view-chromium-${lang}`) });
    await page.close();
  });
});
