// Automatic backup copies in the real window (the test host under Xvfb), in a
// 10 MB and a 100 MB shop: the copies' folder is chosen in the host's folder
// dialog and their password set, then, with the page on its sign-in screen
// and a 4 ms timer running in it, the page asks the host for a copy a few
// times (copies_make: the image, Argon2id, AES-GCM and the write, on the
// host's worker). Printed: the timer's longest delay during the copies (the
// page's longest stall while a copy is made), the same over an idle stretch
// of equal length just before (what the busy machine alone costs), and each
// copy's time from the request to the host's answer. A first copy, watched
// too, sets the idle stretch's length.
// Prints figures only; never fails on time.
import { mkdirSync, statfsSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { guardCompletedInvoices, openDatabase } from "../web/src/core/db";
import { chooseFolderInDialog } from "../e2e/lib/file_dialog";
import { openHostSession, reportingScript } from "../e2e/lib/host";
import { CASHIER, tillImage } from "../e2e/lib/till_fixture";
import { seedSalesHistory } from "./lib/bench_shop";
import { runUnderPrivateDisplay } from "./lib/display";

const COPIES = 3;
const PASSWORD = "bench-copies-9";
// BENCH_SHOPS picks shops (small,large).
const SHOPS = {
  small: { label: "10 MB shop", products: 10_000, invoicesPerMonth: 1_500 },
  large: { label: "100 MB shop", products: 100_000, invoicesPerMonth: 20_000 },
};

/** The till fixture grown with a catalogue and a year of sales. */
async function shop(products: number, invoicesPerMonth: number): Promise<Uint8Array> {
  const db = await openDatabase({ data: await tillImage() });
  await guardCompletedInvoices(db);
  const cashier = (await db.get<{ id: number }>("SELECT id FROM users WHERE username = ?", [CASHIER.username]))!;
  await seedSalesHistory(db, cashier.id, { products, invoicesPerMonth, months: 12 });
  const image = await db.snapshot();
  await db.close();
  return image;
}

interface Copy {
  /** From the request to the host's answer. */
  ms: number;
  /** The timer's longest delay while it was made (and just after its answer). */
  longest: number;
  file: string;
}

interface Figures {
  first: Copy;
  idle: { ms: number; longest: number };
  copies: Copy[];
}

const pageScript = reportingScript(`
  const until = async (what, test, ms = 600000) => {
    for (const end = Date.now() + ms; !test(); await new Promise((r) => setTimeout(r, 50))) {
      if (Date.now() > end) throw "timed out waiting for " + what;
    }
  };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // The timer: each tick's delay past its 4 ms, kept (with its time) while
  // idle, the longest only while a copy is made.
  let watching = "";
  let last = performance.now();
  let longest = 0;
  const idleTicks = [];
  setInterval(() => {
    const now = performance.now();
    const delay = now - last - 4;
    last = now;
    if (watching === "idle") idleTicks.push([now, delay]);
    if (watching === "copy") longest = Math.max(longest, delay);
  }, 4);

  await until("the sign-in screen", () => document.querySelector('input[name="username"]'));
  await sleep(2000); // the shop's load and first drawing are done
  await hostBridge.invoke("test_report", { step: "chooser" });
  const chosen = await hostBridge.invoke("copies_choose_folder", { title: "Copies", accept: "Choose" });
  if (!chosen.folder) throw "no folder chosen";
  await hostBridge.invoke("copies_set_password", { password: ${JSON.stringify(PASSWORD)} });

  const day = new Date().toISOString().slice(0, 10);
  const copy = async () => {
    await sleep(1100); // a copy's name holds the second: one copy a second
    longest = 0;
    watching = "copy";
    const start = performance.now();
    const status = await hostBridge.invoke("copies_make", { occasion: "shift_close", day });
    const ms = performance.now() - start;
    await sleep(100); // the answer's own handling counts too
    watching = "";
    if (status.failure) throw "the copy failed: " + status.failure.error;
    return { ms, longest, file: status.last.file };
  };
  const first = await copy();
  // Idle for longer than the copies should take; the last stretch as long
  // as they took is their comparison.
  idleTicks.length = 0;
  watching = "idle";
  await sleep(Math.max(3000, 1.5 * ${COPIES} * (first.ms + 100)) + 1000);
  watching = "";
  const idleEnd = performance.now();
  const copies = [];
  for (let i = 0; i < ${COPIES}; i++) copies.push(await copy());
  const watched = copies.reduce((t, c) => t + c.ms + 100, 0);
  const stretch = idleTicks.filter(([at]) => at >= idleEnd - watched);
  const idle = { ms: Math.min(watched, idleEnd - idleTicks[0][0]), longest: Math.max(...stretch.map(([, d]) => d)) };
  return { first, idle, copies };
`);

async function measure(label: string, image: Uint8Array): Promise<void> {
  const session = await openHostSession();
  try {
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, image);
    const folder = join(session.root, "copies");
    mkdirSync(folder);
    const app = await session.launch({ env: { QANTEL_TEST_SEED_IMAGE: seed }, script: pageScript });
    // A failure before the chooser ends the script with its report.
    const chooser = await app.waitForReport((r) => r.step === "chooser" || "ok" in r, 600_000);
    if (chooser.ok === false) throw new Error(chooser.error);
    await chooseFolderInDialog(session, folder);
    const report = await app.waitForReport((r) => "ok" in r, 600_000);
    if (!report.ok) throw new Error(report.error);
    const { first, idle, copies } = report.result as Figures;
    if (new Set([first, ...copies].map((c) => c.file)).size !== COPIES + 1) throw new Error("a copy was not written anew");
    const fsType = statfsSync(folder).type === 0x01021994 ? "tmpfs" : "disk";
    const ms = (n: number) => `${n.toFixed(0)} ms`;
    console.log(`  ${label} (image ${(image.length / 1e6).toFixed(0)} MB; copies to a folder on ${fsType})`);
    const line = (what: string, figure: string) => console.log(`    ${what.padEnd(48)} ${figure}`);
    line(`page's longest timer delay during ${COPIES} copies`, `${ms(Math.max(...copies.map((c) => c.longest)))} (aim <= 16)`);
    line(`the same, idle page, ${ms(idle.ms)} just before`, `${ms(idle.longest)} (the machine's own noise)`);
    for (const [n, c] of [first, ...copies].entries()) {
      line(
        n === 0 ? "first copy (sets the idle stretch's length)" : `copy ${n}`,
        `${ms(c.ms)} request to answer, longest timer delay ${ms(c.longest)} (aim <= 16)`,
      );
    }
  } finally {
    await session.close();
  }
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(fileURLToPath(import.meta.url)));
  console.log(`backup copies in the real window (WebKit's clock counts whole ms; machine load ${loadavg()[0]!.toFixed(1)} on ${cpus().length} cores)`);
  for (const key of (process.env.BENCH_SHOPS ?? "small,large").split(",") as (keyof typeof SHOPS)[]) {
    const s = SHOPS[key];
    await measure(s.label, await shop(s.products, s.invoicesPerMonth));
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
