// Sign-in cost: one Argon2id verification per attempt, whether the name
// exists or not, in Node and in the real host's web view (through the sign-in
// screen). Prints figures only; nothing here fails on time.
import { existsSync } from "node:fs";
import { openDatabase, runMigrations } from "../web/src/core/db";
import { hashPassword, signIn } from "../web/src/services/users";
import { openHostSession, reportingScript, testHostBinary } from "../e2e/lib/host";
import { runUnderPrivateDisplay } from "./lib/display";
import { median, timed } from "./lib/timing";

const ROUNDS = 15;

async function main(): Promise<void> {
  const db = await openDatabase();
  await runMigrations(db);
  const clock = () => new Date();
  const [hashMs] = await timed(async () => {
    const hash = await hashPassword("bench-pass-1");
    await db.run("INSERT INTO users (username, display_name, password_hash, role) VALUES ('bench', 'Bench', ?, 'manager')", [hash]);
  });
  console.log(`hash a password (m=19456 KiB, t=2): ${hashMs.toFixed(1)} ms`);
  // The first unknown name also makes the page's dummy hash.
  await signIn(db, clock, "nobody", "x");
  const cases: [string, string, string][] = [
    ["right password", "bench", "bench-pass-1"],
    ["unknown name", "nobody", "bench-pass-1"],
  ];
  for (const [label, name, password] of cases) {
    const times: number[] = [];
    for (let i = 0; i < ROUNDS; i++) times.push((await timed(() => signIn(db, clock, name, password)))[0]);
    console.log(`signIn, ${label}: median ${median(times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms (${ROUNDS} rounds)`);
  }
  await db.close();
}

// In the page: set up a manager through the setup screen, then time sign-ins
// of an unknown name (the dummy-hash path, which never locks) from the submit
// to the button coming back.
const webViewScript = reportingScript(`
  const rounds = ${ROUNDS};
  const until = async (test, ms = 30000) => {
    const end = Date.now() + ms;
    for (;;) {
      const v = test();
      if (v) return v;
      if (Date.now() > end) throw new Error("timed out");
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  const field = (name) => document.querySelector('input[name="' + name + '"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const fill = (name, value) => {
    setValue.call(field(name), value);
    field(name).dispatchEvent(new Event("input", { bubbles: true }));
  };
  await until(() => field("confirm"));
  for (const [k, v] of [["email", "bench@shop.om"], ["username", "bench"], ["password", "bench-pass-1"], ["confirm", "bench-pass-1"]]) fill(k, v);
  field("confirm").form.requestSubmit();
  await until(() => !field("confirm") && field("password"));
  const times = [];
  for (let i = 0; i < rounds; i++) {
    fill("username", "nobody");
    fill("password", "bench-pass-1");
    const button = field("password").form.querySelector("button[type=submit]");
    const start = performance.now();
    field("password").form.requestSubmit();
    await until(() => button.disabled, 5000).catch(() => true);
    await new Promise((resolve) => {
      if (!button.disabled) return resolve();
      new MutationObserver((_, observer) => {
        if (!button.disabled) { observer.disconnect(); resolve(); }
      }).observe(button, { attributes: true });
    });
    times.push(performance.now() - start);
  }
  return times;
`);

async function webView(): Promise<void> {
  if (!existsSync(testHostBinary)) {
    console.log("web view: skipped (no test host build; run make build)");
    return;
  }
  if (!process.env.DISPLAY) {
    // Run this part again inside a private display.
    if (runUnderPrivateDisplay(process.argv[1], ["--web-view"]) !== 0) throw new Error("web view run failed");
    return;
  }
  const session = await openHostSession();
  try {
    const host = await session.launch({ script: webViewScript });
    const report = await host.waitForReport(undefined, 120000);
    if (!report.ok) throw new Error(report.error);
    const times = report.result as number[];
    console.log(
      `web view signIn, unknown name through the sign-in screen: median ${median(times).toFixed(1)} ms, ` +
        `max ${Math.max(...times).toFixed(1)} ms (${times.length} rounds)`,
    );
  } finally {
    await session.close();
  }
}

(process.argv.includes("--web-view") ? webView() : main().then(webView)).catch((error) => {
  console.error(error);
  process.exit(1);
});
