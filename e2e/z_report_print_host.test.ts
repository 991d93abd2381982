// A closed shift's Z report printed silently by the real host on 58 and 80 mm
// rolls (cups-pdf queues of a private CUPS server), with every stored figure.
import { spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ar } from "../web/src/i18n/ar";
import { canRunCups, pdfPageSizesMm, startCups, type Cups } from "./lib/cups";
import { figuresShop } from "./lib/figures_shop";
import { openHostSession, repoRoot, type HostSession } from "./lib/host";
import { printHarnessScript } from "./lib/print_harness";

const runs = canRunCups();

describe.runIf(runs)("the Z report printed by the host", () => {
  let cups: Cups;
  let session: HostSession;
  let shift: any;

  beforeAll(async () => {
    const shop = await figuresShop();
    shift = (await shop.shifts()).find((s: { closed_at: string | null }) => s.closed_at);
    cups = await startCups();
    session = await openHostSession();
  }, 120000);

  afterAll(async () => {
    await session?.close();
    await cups?.stop();
  });

  it.each([58, 80])("on a %i mm roll: the page as wide as the roll, the figures the stored ones", async (width) => {
    const queue = cups.addPdfQueue();
    const host = await session.launch({
      env: { CUPS_SERVER: cups.server },
      script: printHarnessScript({
        invoice: null,
        warranties: [],
        zShift: shift,
        settings: { shop_name_ar: "متجر الأرقام", shop_name: "", receipt_width_mm: width },
        printers: { receipt: queue.name, warranty: queue.name },
      }),
    });
    const report = await host.waitForReport(undefined, 120000);
    expect(report.ok, report.error).toBe(true);
    const [pdf] = await queue.waitForPdfs(1);
    await host.stop();
    const [page] = pdfPageSizesMm(pdf);
    expect(page.widthMm).toBeCloseTo(width, 1);
    // The report is 54 mm wide on 58 mm paper, 76 mm on 80 mm (96 px to the inch).
    expect(report.result.zWidthPx).toBeCloseTo(((width === 58 ? 54 : 76) * 96) / 25.4, 0);
    const summary = JSON.parse(shift.summary);
    const text: string = report.result.zText;
    for (const label of [ar.shift.paid_in, ar.shift.paid_out, ar.shift.vat_total, ar.shift.voids, ar.shift.drawer_opens, ar.shift.short]) {
      expect(text).toContain(label);
    }
    expect(text).toContain((summary.expectedCash / 1000).toFixed(3));
    expect(text).toContain("Taxi");
    const shots = join(repoRoot, "build/screenshots");
    mkdirSync(shots, { recursive: true });
    spawnSync("pdftoppm", ["-png", "-r", "200", "-singlefile", pdf, join(shots, `z-report-printed-${width}mm-ar`)]);
  }, 180000);
});
