// Time from starting the host process to the page's first script (a script
// injected at document start reports at once). Prints figures only.
import { openHostSession } from "../e2e/lib/host";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  await measure();
}

const script = `hostBridge.invoke("test_report", { sincePageStartMs: performance.now() });`;
async function measure(): Promise<void> {
  const runs = 6;
  const host = await openHostSession();
  try {
    const times: { total: number; page: number }[] = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      const app = await host.launch({ script });
      const report = await app.waitForReport(undefined, 60000);
      times.push({ total: performance.now() - t0, page: report.sincePageStartMs });
      await app.stop();
    }
    const [first, ...warm] = times;
    console.log("process start → page's first script");
    console.log(`  first run (new profile)  ${first.total.toFixed(0).padStart(6)} ms`);
    console.log(
      `  later runs               ${median(warm.map((t) => t.total)).toFixed(0).padStart(6)} ms median, ` +
        `${Math.min(...warm.map((t) => t.total)).toFixed(0)} ms min (${warm.length} runs)`,
    );
    console.log(`  of which in the page     ${median(warm.map((t) => t.page)).toFixed(0).padStart(6)} ms median (navigation start → script)`);
  } finally {
    await host.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
