// A real sale's receipt and warranty certificate printed silently by the real
// host to cups-pdf queues of a private CUPS server, in the Arabic interface.
// The printed pages are turned into images under build/screenshots.
import { spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { canRunCups, pdfPageSizesMm, startCups, type Cups, type PdfQueue } from "./lib/cups";
import { openHostSession, repoRoot, type HostSession } from "./lib/host";
import { printHarnessScript } from "./lib/print_harness";
import { arabicSale, type SaleFixture } from "./lib/sale_fixture";

const runs = canRunCups();
const shots = join(repoRoot, "build/screenshots");

function toPng(pdf: string, name: string): string {
  mkdirSync(shots, { recursive: true });
  const target = join(shots, name);
  const r = spawnSync("pdftoppm", ["-png", "-r", "200", "-singlefile", pdf, target], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`pdftoppm: ${r.stderr}`);
  return `${target}.png`;
}

describe.runIf(runs)("a sale's receipt and warranty printed by the host", () => {
  let cups: Cups;
  let session: HostSession;
  let receipts: PdfQueue, certificates: PdfQueue;
  let sale: SaleFixture;
  let report: any;

  beforeAll(async () => {
    sale = await arabicSale();
    cups = await startCups();
    receipts = cups.addPdfQueue();
    certificates = cups.addPdfQueue();
    session = await openHostSession();
    const host = await session.launch({
      env: { CUPS_SERVER: cups.server },
      script: printHarnessScript({ ...sale, printers: { receipt: receipts.name, warranty: certificates.name } }),
    });
    report = await host.waitForReport(undefined, 120000).catch((error) => {
      throw new Error(`${error}\n${host.stderr().slice(-4000)}`);
    });
    session.screenshot("receipt-view-host-ar");
  }, 240000);

  afterAll(async () => {
    await session?.close();
    await cups?.stop();
  });

  it("prints the receipt on open on one page as wide as the roll and as long as the receipt", async () => {
    expect(report.ok, report.error).toBe(true);
    const [pdf] = await receipts.waitForPdfs(1);
    const pages = pdfPageSizesMm(pdf);
    expect(pages).toHaveLength(1);
    expect(pages[0].widthMm).toBeCloseTo(80, 1);
    expect(pages[0].heightMm).toBeGreaterThan(100);
    expect(pages[0].heightMm).toBeLessThan(400);
    toPng(pdf, "receipt-printed-ar");
    const text: string = report.result.receiptText;
    expect(text).toContain("متجر النور للإلكترونيات");
    expect(text).toContain("هاتف سامسونج جالكسي A15");
    // The cash row shows what the customer handed over; the change row what went back.
    expect(text).toContain("100.000");
    expect(text).toContain(((sale.invoice.change_given / 1000).toFixed(3)));
  });

  it("prints the warranty certificate on A5 with only what returns left covered, then shows the receipt again", async () => {
    const [pdf] = await certificates.waitForPdfs(1);
    const pages = pdfPageSizesMm(pdf);
    expect(pages).toHaveLength(1);
    expect(pages[0].widthMm).toBeCloseTo(148, 1);
    expect(pages[0].heightMm).toBeCloseTo(210, 1);
    toPng(pdf, "warranty-printed-a5-ar");
    const text: string = report.result.certificateText;
    expect(text).toContain("هاتف سامسونج جالكسي A15");
    expect(text).toContain("شاحن سريع ٢٥ واط");
    // The earphones went back in full; the cable has no warranty.
    expect(text).not.toContain("سماعات بلوتوث");
    expect(text).not.toContain("كيبل USB-C");
    expect(report.result.back).toBe(true);
  });
});
