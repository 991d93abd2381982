// The till in the real host window (WebKitGTK under the private display), on
// a 10 MB and a 100 MB shop: a cashier scans 10 products and pays cash, and
// the time from "complete sale" to the receipt in the page and to its frame
// drawn is taken, for 5 sales (the wait for the sale's record to be durable
// included); then the resident and peak memory of the host and of the web
// process after 3 sales, beside an empty shop's. Prints figures beside their
// aims; never fails on time.
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { guardCompletedInvoices, openDatabase } from "../web/src/core/db";
import { ar } from "../web/src/i18n/ar";
import { buildRunningTotals } from "../web/src/services/reports";
import { openHostSession, reportingScript, type HostSession } from "../e2e/lib/host";
import { CASHIER, tillImage } from "../e2e/lib/till_fixture";
import { seedSalesHistory } from "./lib/bench_shop";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

const SALES = 5;
const LINES = 10;
// BENCH_SHOPS picks shops (small,large); BENCH_TILL_CALLS=1 prints the host
// calls of each sale, BENCH_TILL_MAPS=1 the largest mappings of both processes.
const SHOPS = {
  small: { label: "10 MB shop", products: 10_000, invoicesPerMonth: 1_500 },
  large: { label: "100 MB shop", products: 100_000, invoicesPerMonth: 20_000 },
};
const MiB = 1024 * 1024;
// BENCH_TILL_ENV="NAME=value,…": more environment for the host and its web process (engine settings to compare).
const EXTRA_ENV = Object.fromEntries(
  (process.env.BENCH_TILL_ENV ?? "").split(",").filter(Boolean).map((pair) => pair.split("=") as [string, string]),
);

/** The till fixture grown with a catalogue and a year of sales; bulk product n has barcode 629 + n in 10 digits. */
async function shop(products: number, invoicesPerMonth: number): Promise<Uint8Array> {
  const db = await openDatabase({ data: await tillImage() });
  await guardCompletedInvoices(db);
  const cashier = (await db.get<{ id: number }>("SELECT id FROM users WHERE username = ?", [CASHIER.username]))!;
  await seedSalesHistory(db, cashier.id, { products, invoicesPerMonth, months: 12 });
  await db.run("UPDATE products SET stock_qty = 1000000, active = 1 WHERE unit <> 'service'");
  await buildRunningTotals(db);
  const image = await db.snapshot();
  await db.close();
  return image;
}

const saleScript = (codes: string[][]) =>
  `localStorage.setItem("qantel.help", "0");\n` +
  reportingScript(`
    const t = ${JSON.stringify({ float: ar.shift.float, cash: ar.pos.methods.cash, exact: ar.pos.exact, complete: ar.pos.complete_sale, close: ar.common.close })};
    const until = async (what, test, ms = 60000) => {
      const end = Date.now() + ms;
      for (;;) {
        const value = await test();
        if (value) return value;
        if (Date.now() > end) throw "timed out waiting for " + what;
        await new Promise((r) => setTimeout(r, 20));
      }
    };
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const painted = () => new Promise((r) => requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => r();
      channel.port2.postMessage(0);
    }));
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const type = (input, value) => { setValue.call(input, value); input.dispatchEvent(new Event("input", { bubbles: true })); };
    const key = (target, k) => target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
    const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text && !b.disabled);
    const labelled = (text) => { const l = [...document.querySelectorAll("label")].find((x) => x.textContent === text); return l && document.getElementById(l.htmlFor); };

    const user = await until("sign-in", () => document.querySelector('input[name="username"]'));
    type(user, ${JSON.stringify(CASHIER.username)});
    type(document.querySelector('input[name="password"]'), ${JSON.stringify(CASHIER.password)});
    user.form.requestSubmit();
    type(await until("the open-shift view", () => labelled(t.float)), "20");
    (await until("the open button", () => document.querySelector(".open-shift-card button[type=submit]:not([disabled])"))).click();
    // The host commands each sale waits on, timed at the page's side.
    const calls = [];
    const pageFetch = window.fetch;
    window.fetch = function (input, init) {
      const url = typeof input === "string" ? input : input instanceof Request ? input.url : String(input);
      const began = performance.now();
      const answer = pageFetch.call(this, input, init);
      if (url.includes("/__ipc/")) answer.finally(() => calls.push({ command: url.split("/__ipc/")[1], began, ms: performance.now() - began }));
      return answer;
    };
    const sales = [];
    for (const codes of ${JSON.stringify(codes)}) {
      const box = await until("the search box", () => document.querySelector("input[role=combobox]"));
      for (const [n, code] of codes.entries()) {
        for (let i = 1; i <= code.length; i++) type(box, code.slice(0, i));
        key(box, "Enter");
        await until("line " + (n + 1), () => document.querySelectorAll(".cart-line").length === n + 1);
      }
      key(window, "F9");
      (await until("the cash button", () => button(t.cash))).click();
      await until("the cash field", () => document.getElementById("cash-received"));
      (await until("the exact amount", () => button(t.exact))).click();
      const complete = await until("complete", () => button(t.complete));
      await frame();
      const start = performance.now();
      // The receipt in the page (seen by an observer, not a polling timer),
      // then the frame that shows it painted: a task posted from the frame's
      // own callback runs once that frame is rendered.
      let inPage = 0;
      const arrived = new Promise((resolve, reject) => {
        const seen = () => {
          if (!document.querySelector(".receipt-preview .receipt-doc")) return;
          inPage = performance.now() - start;
          observer.disconnect();
          clearTimeout(timer);
          resolve();
        };
        const observer = new MutationObserver(seen);
        observer.observe(document.body, { childList: true, subtree: true });
        const timer = setTimeout(() => {
          observer.disconnect();
          const said = [...document.querySelectorAll("[role=alert], [role=status], .dialog")].map((e) => e.textContent.trim()).filter(Boolean);
          reject("timed out waiting for the receipt; the page shows: " + JSON.stringify(said));
        }, 30000);
      });
      complete.click();
      await arrived;
      // Where the time after the receipt goes: the page's own work (a task
      // posted now runs once it is done), the frame's start, its paint.
      let free = 0;
      let frameStart = 0;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (free = performance.now() - start);
      channel.port2.postMessage(0);
      requestAnimationFrame(() => (frameStart = performance.now() - start));
      await painted();
      const drawn = performance.now() - start;
      sales.push({ inPage, free, frameStart, drawn, calls: calls.filter((c) => c.began >= start).map((c) => c.command + " at " + (c.began - start).toFixed(0) + " for " + c.ms.toFixed(0) + " ms") });
      if (sales.length === 3) await hostBridge.invoke("test_report", { step: "after 3 sales" });
      await new Promise((r) => setTimeout(r, 1500));
      (await until("close", () => button(t.close, document.querySelector(".dialog-foot")))).click();
      await until("the receipt closed", () => !document.querySelector(".receipt-preview"));
    }
    return sales;
  `);

/** Resident and peak memory (MiB) of a process, from /proc. */
function memory(pid: number): { rss: number; peak: number } {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? 0);
  return { rss: kib("VmRSS") / 1024, peak: kib("VmHWM") / 1024 };
}

/** The web process of a session: WebKit's process whose environment carries the session's folders. */
function webProcess(session: HostSession): number {
  const entry = `XDG_CACHE_HOME=${join(session.root, "cache")}`;
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (!readFileSync(`/proc/${name}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      if (readFileSync(`/proc/${name}/environ`, "latin1").split("\0").includes(entry)) return Number(name);
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error("no web process found");
}

/** The mappings of a process holding the most resident memory, largest first (for finding who keeps what). */
function largestMappings(pid: number, count = 8): string[] {
  const found: { what: string; size: number; rss: number }[] = [];
  let current: { what: string; size: number; rss: number } | undefined;
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      current = { what: head[3] || "[anonymous]", size: (parseInt(head[2], 16) - parseInt(head[1], 16)) / MiB, rss: 0 };
      found.push(current);
    } else if (current && line.startsWith("Rss:")) {
      current.rss = Number(/(\d+)/.exec(line)![1]) / 1024;
    }
  }
  return found
    .sort((a, b) => b.rss - a.rss)
    .slice(0, count)
    .map((m) => `${m.rss.toFixed(0)} of ${m.size.toFixed(0)} MiB ${m.what}`);
}

const mib = (n: number) => `${n.toFixed(0)} MiB`;

/** Resident sizes (MiB) of the host and its web process with an empty shop at the sign-in. */
async function emptyShop(): Promise<{ host: number; web: number }> {
  const session = await openHostSession();
  try {
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, await tillImage());
    const app = await session.launch({
      env: { QANTEL_TEST_SEED_IMAGE: seed },
      script: reportingScript(`
        while (!document.querySelector('input[name="username"]')) await new Promise((r) => setTimeout(r, 50));
        await new Promise((r) => setTimeout(r, 3000));
        return "ready";`),
    });
    await app.waitForReport(undefined, 60_000);
    return { host: memory(app.child.pid!).rss, web: memory(webProcess(session)).rss };
  } finally {
    await session.close();
  }
}

async function measure(label: string, image: Uint8Array, emptyWeb: number): Promise<void> {
  const session = await openHostSession();
  try {
    const seed = join(session.root, "seed.db");
    writeFileSync(seed, image);
    const codes = Array.from({ length: SALES }, (_, s) =>
      Array.from({ length: LINES }, (_, k) => `629${String(1 + s * LINES + k).padStart(10, "0")}`),
    );
    const app = await session.launch({ env: { ...EXTRA_ENV, QANTEL_TEST_SEED_IMAGE: seed }, script: saleScript(codes) });
    const failed = app.waitForReport((r) => r.ok === false, 600_000).then((r) => {
      throw new Error(r.error);
    });
    failed.catch(() => undefined);
    await Promise.race([app.waitForReport((r) => r.step === "after 3 sales", 600_000), failed]);
    const host = memory(app.child.pid!);
    const web = memory(webProcess(session));
    const maps = process.env.BENCH_TILL_MAPS
      ? { host: largestMappings(app.child.pid!), web: largestMappings(webProcess(session)) }
      : undefined;
    const report = await Promise.race([app.waitForReport((r) => "ok" in r, 600_000), failed]);
    if (!report.ok) throw new Error(report.error);
    const sales = report.result as { inPage: number; free: number; frameStart: number; drawn: number; calls: string[] }[];
    const imageMiB = image.length / MiB;
    console.log(`  ${label} (image ${mib(imageMiB)})`);
    console.log(
      `    checkout, ${LINES} lines → receipt drawn: median ${median(sales.map((s) => s.drawn)).toFixed(0)} ms ` +
        `(receipt in the page ${median(sales.map((s) => s.inPage)).toFixed(0)} ms; each: ${sales.map((s) => s.drawn.toFixed(0)).join(", ")}); aim ≤ 50 ms`,
    );
    if (process.env.BENCH_TILL_CALLS) {
      for (const sale of sales) {
        console.log(
          `      receipt in the page ${sale.inPage.toFixed(0)} ms, page free ${sale.free.toFixed(0)}, frame begun ${sale.frameStart.toFixed(0)},` +
            ` painted ${sale.drawn.toFixed(0)}; host calls: ${sale.calls.join("; ")}`,
        );
      }
    }
    if (maps) console.log(`      largest mappings, host: ${maps.host.join("; ")}\n      web process: ${maps.web.join("; ")}`);
    console.log(`    host after 3 sales: resident ${mib(host.rss)}, peak ${mib(host.peak)}; aim ≤ 200 MiB resident`);
    console.log(
      `    web process after 3 sales: resident ${mib(web.rss)}, peak ${mib(web.peak)}; ` +
        `aim ≤ ${mib(emptyWeb + 3 * imageMiB)} (empty shop ${mib(emptyWeb)} + 3 × the image)`,
    );
  } finally {
    await session.close();
  }
}

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(fileURLToPath(import.meta.url)));
  const empty = await emptyShop();
  console.log(`the till in the real window (an empty shop: host ${mib(empty.host)}, web process ${mib(empty.web)} resident)`);
  for (const key of (process.env.BENCH_SHOPS ?? "small,large").split(",") as (keyof typeof SHOPS)[]) {
    const s = SHOPS[key];
    await measure(s.label, await shop(s.products, s.invoicesPerMonth), empty.web);
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
