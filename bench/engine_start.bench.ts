// The page's start in the real window, again and again: each run is a new
// host (new profile, a shop seeded as the end-to-end tests seed theirs) that
// must reach a usable sign-in screen. Counts the starts that failed and says
// how (the start's message, the page's errors). Several hosts start at once,
// so the machine is as busy as under a full test run.
//   ENGINE_START_RUNS (default 60), ENGINE_START_PARALLEL (default 4)
// Prints figures only; never fails on time.
import { writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";
import { openHostSession } from "../e2e/lib/host";
import { MANAGER, tillImage } from "../e2e/lib/till_fixture";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

const RUNS = Number(process.env.ENGINE_START_RUNS ?? 60);
const PARALLEL = Number(process.env.ENGINE_START_PARALLEL ?? 4);

// Injected at document start: the sign-in form usable, or the start's failure.
const probe = `(() => {
  const USER = ${JSON.stringify(MANAGER)};
  const errors = [];
  const keep = (what) => errors.length < 20 && errors.push(String(what && (what.stack || what.message) || what).slice(0, 600));
  addEventListener("error", (e) => keep(e.error || e.message));
  addEventListener("unhandledrejection", (e) => keep(e.reason));
  const consoleError = console.error.bind(console);
  console.error = (...args) => { keep(args.map((a) => (a && a.stack) || String(a)).join(" ")); consoleError(...args); };
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const type = (input, value) => { setValue.call(input, value); input.dispatchEvent(new Event("input", { bubbles: true })); };
  const failure = () => document.querySelector(".recovery-details pre, .start-failed");
  const watch = async () => {
    for (;;) {
      const user = document.querySelector('input[name="username"]');
      if (user && document.activeElement === user) break;
      if (failure()) return hostBridge.invoke("test_report", { ok: false, message: failure().textContent, errors });
      await frame();
    }
    const at = performance.now();
    // Signed in as the tests do, while the start's background work runs.
    const user = document.querySelector('input[name="username"]');
    type(user, USER.username);
    type(document.querySelector('input[name="password"]'), USER.password);
    user.form.requestSubmit();
    const end = Date.now() + 60000;
    while (!document.querySelector(".nav-item")) {
      if (failure()) return hostBridge.invoke("test_report", { ok: false, message: failure().textContent, errors });
      if (Date.now() > end) return hostBridge.invoke("test_report", { ok: false, message: "no signed-in screen after 60 s: " + document.body.innerText.slice(0, 300), errors });
      await new Promise((r) => setTimeout(r, 50));
    }
    await new Promise((r) => setTimeout(r, 2000));
    hostBridge.invoke("test_report", { ok: errors.length === 0, at, message: errors.length ? "errors after the start" : undefined, errors });
  };
  watch();
})();`;

interface Outcome {
  ok: boolean;
  at?: number;
  message?: string;
  errors: string[];
}

async function startOnce(seed: Uint8Array): Promise<Outcome> {
  const host = await openHostSession();
  try {
    const file = join(host.root, "seed.db");
    writeFileSync(file, seed);
    const app = await host.launch({ script: probe, env: { QANTEL_TEST_SEED_IMAGE: file } });
    try {
      return await app.waitForReport(undefined, 120_000);
    } catch (error) {
      const out = app.stdout().split("\n").filter((l) => /error|exception/i.test(l)).slice(-5);
      return { ok: false, message: String(error).slice(0, 300), errors: out };
    }
  } finally {
    await host.close();
  }
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  const seed = await tillImage();
  const outcomes: Outcome[] = [];
  let next = 0;
  const worker = async () => {
    while (next < RUNS) {
      next++;
      const outcome = await startOnce(seed);
      outcomes.push(outcome);
      if (outcomes.length % 25 === 0) console.log(`  ${outcomes.length} starts, ${outcomes.filter((o) => !o.ok).length} failed`);
      if (!outcome.ok || outcome.errors.length > 0) {
        console.log(`  run ${outcomes.length}: ${outcome.ok ? "started, with errors" : "FAILED"} ${outcome.message ?? ""}`);
        for (const e of outcome.errors) console.log(`    ${e.replace(/\n/g, "\n    ")}`);
      }
    }
  };
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  const failed = outcomes.filter((o) => !o.ok).length;
  const times = outcomes.filter((o) => o.ok).map((o) => o.at!);
  console.log(`engine start in the real window: ${failed} failed of ${outcomes.length} starts (aim 0), ${PARALLEL} at once`);
  console.log(`  page start → sign-in usable: median ${median(times).toFixed(0)} ms, max ${Math.max(...times).toFixed(0)} ms`);
  console.log(`  machine load ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
