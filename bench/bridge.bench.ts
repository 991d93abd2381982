// Bridge round trips through the real host window: raw bodies of 1 KiB,
// 1 MiB and 50 MiB echoed back, and a small JSON call; then large answers
// alone (what db_load costs beyond the store), as parcels and through the
// scheme. Prints figures only.
import { openHostSession, reportingScript } from "../e2e/lib/host";
import { runUnderPrivateDisplay } from "./lib/display";

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  await measure();
}

const script = reportingScript(`
  // The page's clock is coarse (whole milliseconds): time the whole batch.
  const rows = [];
  const raw = async (label, size, runs) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = i & 255;
    const t0 = performance.now();
    for (let i = 0; i < runs; i++) {
      const back = await hostBridge.invoke("test_echo", bytes);
      if (back.byteLength !== size) throw new Error("short echo");
    }
    rows.push({ label, runs, size, meanMs: (performance.now() - t0) / runs });
  };
  const json = async (runs) => {
    const t0 = performance.now();
    for (let i = 0; i < runs; i++) await hostBridge.invoke("test_echo", { day: "2025-03-01", n: i });
    rows.push({ label: "JSON call", runs, size: 0, meanMs: (performance.now() - t0) / runs });
  };
  await json(200);
  await raw("raw 1 KiB", 1024, 200);
  await raw("raw 1 MiB", 1 << 20, 30);
  await raw("raw 50 MiB", 50 << 20, 5);
  const answer = async (label, size, runs) => {
    const t0 = performance.now();
    for (let i = 0; i < runs; i++) {
      const back = await hostBridge.invoke("test_bytes", { size });
      if (back.byteLength !== size) throw new Error("short answer");
    }
    rows.push({ label, runs, size, oneWay: true, meanMs: (performance.now() - t0) / runs });
  };
  await answer("answer 1 MiB", 1 << 20, 30);
  await answer("answer 100 MiB", 100 << 20, 5);
  // The same without the web extension's parcels: WebKit's scheme path.
  const flag = Object.getOwnPropertyDescriptor(window, "__qantelParcels");
  if (flag) delete window.__qantelParcels;
  await answer("answer 100 MiB, no parcel", 100 << 20, 3);
  if (flag) Object.defineProperty(window, "__qantelParcels", flag);
  return rows;
`);

async function measure(): Promise<void> {
  const host = await openHostSession();
  try {
    const app = await host.launch({ script });
    const report = await app.waitForReport(undefined, 240000);
    if (!report.ok) throw new Error(report.error);
    console.log("bridge round trip (page → host → page)");
    for (const row of report.result) {
      const rate = row.size
        ? `   ${(((row.oneWay ? 1 : 2) * row.size) / (row.meanMs / 1000) / (1 << 20)).toFixed(0)} MiB/s ${row.oneWay ? "to the page" : "both ways"}`
        : "";
      console.log(`  ${row.label.padEnd(26)} ${row.meanMs.toFixed(2).padStart(9)} ms mean (${row.runs} runs)${rate}`);
    }
  } finally {
    await host.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
