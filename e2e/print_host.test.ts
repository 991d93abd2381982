// Silent printing through the real host and a real CUPS server: the test
// starts its own cupsd with cups-pdf queues and reads the PDFs they write.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { canRunCups, pdfPageSizesMm, startCups, type Cups, type PdfQueue } from "./lib/cups";
import { openHostSession, reportingScript, type HostSession } from "./lib/host";

const runs = canRunCups();
if (!runs) console.warn("print tests skipped: cups-pdf needs root");

describe.runIf(runs)("print_to with a real CUPS server", () => {
  let cups: Cups;
  let session: HostSession;
  let good: PdfQueue, rejecting: PdfQueue, stopped: PdfQueue;
  let report: any;

  beforeAll(async () => {
    cups = await startCups();
    good = cups.addPdfQueue();
    rejecting = cups.addPdfQueue({ reject: true });
    stopped = cups.addPdfQueue({ stop: true });
    session = await openHostSession();
    const names = { good: good.name, rejecting: rejecting.name, stopped: stopped.name };
    const host = await session.launch({
      env: { CUPS_SERVER: cups.server },
      script: reportingScript(`
        const q = ${JSON.stringify(names)};
        // A receipt-like page in the print area; the application's own screen is not printed.
        const root = document.getElementById("print-root");
        root.innerHTML = '<div style="width:80mm;padding:3mm;font:12px sans-serif">Receipt · إيصال<br>1 × 2.500</div>';
        document.body.classList.add("has-print-area");
        const outcome = (promise) => promise.then((v) => v, (e) => e);
        const call = (printer, widthMm, heightMm) => outcome(hostBridge.invoke("print_to", { printer, widthMm, heightMm }));
        const out = {};
        out.printers = await hostBridge.invoke("printers");
        out.receipt = await call(q.good, 80, 120.5);
        out.unknown = await call("no-such-queue-" + Date.now(), 80, 120);
        out.rejecting = await call(q.rejecting, 80, 120);
        out.stopped = await call(q.stopped, 80, 120);
        out.invalid = await Promise.all([
          call(q.good, 29.9, 120), call(q.good, 500.1, 120), call(q.good, 80, 5000.1), call("", 80, 120),
          outcome(hostBridge.invoke("print_to", { printer: q.good, widthMm: "80", heightMm: 120 })),
        ]);
        out.longest = await call(q.good, 30, 5000);
        out.together = await Promise.all([call(q.good, 58, 60), call(q.good, 76, 70)]);
        return out;
      `),
    });
    report = await host.waitForReport(undefined, 120000);
  }, 180000);

  afterAll(async () => {
    await session?.close();
    await cups?.stop();
  });

  it("lists the queues CUPS knows", () => {
    expect(report.ok, report.error).toBe(true);
    expect(report.result.printers).toEqual(expect.arrayContaining([good.name, rejecting.name, stopped.name]));
  });

  it("prints each accepted job on a page of exactly the asked size", async () => {
    const r = report.result;
    expect([r.receipt, r.longest, ...r.together]).toEqual([null, null, null, null]);
    const sizes = (await good.waitForPdfs(4)).map((file) => pdfPageSizesMm(file));
    // One page each; the two printed together may finish in either order.
    for (const pages of sizes) expect(pages, JSON.stringify(sizes)).toHaveLength(1);
    const got = sizes.map(([page]) => [page.widthMm, page.heightMm]);
    const want = [[80, 120.5], [30, 5000], [58, 60], [76, 70]];
    for (const [w, h] of want) {
      expect(got.some(([gw, gh]) => Math.abs(gw - w) <= 0.1 && Math.abs(gh - h) <= 0.1), `${w} × ${h} mm in ${JSON.stringify(got)}`).toBe(true);
    }
  });

  it("refuses an unknown, a rejecting and a stopped queue with no job queued", () => {
    const r = report.result;
    expect([r.unknown, r.rejecting, r.stopped]).toEqual(["printer_unavailable", "printer_unavailable", "printer_unavailable"]);
    expect(rejecting.jobCount()).toBe(0);
    expect(stopped.jobCount()).toBe(0);
  });

  it("refuses sizes out of bounds, an empty name and a size that is not a number, printing nothing", () => {
    expect(report.result.invalid).toEqual(["invalid", "invalid", "invalid", "invalid", "invalid"]);
    // Only the four accepted jobs ever reached the queue.
    expect(good.jobCount()).toBe(4);
  });
});

describe("printing with no CUPS server to reach", () => {
  let session: HostSession;
  afterAll(async () => {
    await session?.close();
  });

  it("lists no printers and finds no queue", async () => {
    session = await openHostSession();
    const host = await session.launch({
      env: { CUPS_SERVER: `${session.root}/no-cupsd.sock` },
      script: reportingScript(`
        const outcome = (promise) => promise.then((v) => v, (e) => e);
        return {
          printers: await hostBridge.invoke("printers"),
          print: await outcome(hostBridge.invoke("print_to", { printer: "Receipt", widthMm: 80, heightMm: 100 })),
        };
      `),
    });
    expect(await host.waitForReport(undefined, 60000)).toEqual({ ok: true, result: { printers: [], print: "printer_unavailable" } });
  });
});
