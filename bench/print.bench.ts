// Silent printing: time from print_to of an 80 mm receipt of 10 lines to its
// PDF on disk (a cups-pdf queue of a private CUPS server), beside `lp` of an
// equal PDF to the same queue: the ratio is what WebKit's rendering adds.
// Prints figures only.
import { spawnSync } from "node:child_process";
import { statSync } from "node:fs";
import { canRunCups, startCups, type PdfQueue } from "../e2e/lib/cups";
import { openHostSession } from "../e2e/lib/host";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

const RUNS = 8;
const HEIGHT_MM = 140;
// Time between two prints: every job has left the queue before the next one.
const GAP_MS = 2500;

async function main(): Promise<void> {
  if (!canRunCups()) {
    console.log("print bench skipped: cups-pdf needs root");
    return;
  }
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  await measure();
}

const receiptScript = `(() => {
  const run = async () => {
    const lines = Array.from({ length: 10 }, (_, i) =>
      '<tr><td>صنف رقم ' + (i + 1) + ' — منتج للتجربة<div style="font-size:11px">1 × 2.500 · 5%</div></td><td style="text-align:end">2.625</td></tr>').join("");
    document.getElementById("print-root").innerHTML =
      '<div dir="rtl" style="width:80mm;padding:3mm;box-sizing:border-box;font:12px/1.35 sans-serif">' +
      '<div style="text-align:center;font-weight:700;font-size:16px">متجر التجربة</div><table style="width:100%">' + lines +
      '</table><div style="text-align:center">شكراً لزيارتكم</div></div>';
    document.body.classList.add("has-print-area");
    for (let i = 0; i < ${RUNS}; i++) {
      const t0 = Date.now();
      await hostBridge.invoke("print_to", { printer: window.__benchQueue, widthMm: 80, heightMm: ${HEIGHT_MM} });
      await hostBridge.invoke("test_report", { i, t0, answered: Date.now() });
      await new Promise((r) => setTimeout(r, ${GAP_MS}));
    }
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", run, { once: true }); else run();
})();`;

/** Waits for the queue's n-th PDF and gives the time it was last written (ms since the epoch). */
async function writtenAt(queue: PdfQueue, n: number): Promise<{ file: string; at: number }> {
  const files = await queue.waitForPdfs(n);
  const file = files[n - 1];
  return { file, at: statSync(file).mtimeMs };
}

async function measure(): Promise<void> {
  const cups = await startCups();
  const session = await openHostSession();
  try {
    const viaHost = cups.addPdfQueue();
    const viaLp = cups.addPdfQueue();
    const app = await session.launch({
      env: { CUPS_SERVER: cups.server },
      script: `window.__benchQueue = ${JSON.stringify(viaHost.name)};\n${receiptScript}`,
    });
    const toDisk: number[] = [];
    const toAnswer: number[] = [];
    let sample = "";
    for (let i = 0; i < RUNS; i++) {
      const report = await app.waitForReport((r) => r.i === i, 60000);
      const { file, at } = await writtenAt(viaHost, i + 1);
      toAnswer.push(report.answered - report.t0);
      toDisk.push(at - report.t0);
      sample = file;
    }
    await app.stop();

    const lpTimes: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const t0 = Date.now();
      const r = spawnSync("lp", ["-d", viaLp.name, "-o", `media=Custom.80x${HEIGHT_MM}mm`, sample], { env: cups.env, encoding: "utf8" });
      if (r.status !== 0) throw new Error(`lp: ${r.stderr}`);
      const { at } = await writtenAt(viaLp, i + 1);
      lpTimes.push(at - t0);
    }

    const row = (label: string, values: number[]) =>
      console.log(`  ${label.padEnd(36)} ${median(values).toFixed(0).padStart(6)} ms median, ${Math.min(...values).toFixed(0)} ms min (${values.length} runs)`);
    console.log(`80 × ${HEIGHT_MM} mm receipt of 10 lines → cups-pdf`);
    row("print_to → host answered", toAnswer);
    row("print_to → PDF on disk", toDisk);
    row("lp of an equal PDF → PDF on disk", lpTimes);
    console.log(`  ratio print_to / lp                  ${(median(toDisk) / median(lpTimes)).toFixed(2).padStart(6)} ×`);
  } finally {
    await session.close();
    await cups.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
