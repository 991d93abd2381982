// Time from starting the host process to the sign-in screen drawn and usable
// (its fields on screen, the user name focused, a frame painted), for an empty
// shop and a 100 MB shop, on a new web view profile and on a warm one, with
// where the time goes inside the page. Prints figures only.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openDatabase, runMigrations } from "../web/src/core/db";
import { openHostSession, type HostSession } from "../e2e/lib/host";
import { shopImage } from "../e2e/lib/shop_fixture";
import { runUnderPrivateDisplay } from "./lib/display";
import { median } from "./lib/timing";

const WARM_RUNS = 5;
const BIG_SHOP_BYTES = 100 * 1024 * 1024;

async function main(): Promise<void> {
  if (!process.env.DISPLAY) process.exit(runUnderPrivateDisplay(new URL(import.meta.url).pathname));
  const folder = mkdtempSync(join(tmpdir(), "qantel-startup-bench-"));
  try {
    const empty = join(folder, "empty.db");
    const big = join(folder, "big.db");
    writeFileSync(empty, await shopImage());
    writeFileSync(big, await bigShop());
    console.log("process start → sign-in drawn and usable (ms)");
    for (const [label, file] of [
      ["empty shop", empty],
      ["100 MB shop", big],
    ]) {
      await measure(label, file);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The fixture shop grown with products (names, Arabic names, barcodes, indexes) to 100 MB. */
async function bigShop(): Promise<Uint8Array> {
  const db = await openDatabase({ data: await shopImage() });
  await runMigrations(db);
  for (let start = 1; ; start += 50_000) {
    const pages = await db.get<{ n: number }>("SELECT page_count * page_size AS n FROM pragma_page_count(), pragma_page_size()");
    if (pages!.n >= BIG_SHOP_BYTES) break;
    await db.tx((q) =>
      q.run(
        `INSERT INTO products (sku, barcode, name, name_ar, price_sell, price_cost, stock_qty)
         WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ? + 49999)
         SELECT 'SKU-' || i, printf('629%010d', i), 'Product ' || i || ' ' || lower(hex(randomblob(24))),
                'منتج رقم ' || i || ' ' || lower(hex(randomblob(12))), 100 + i % 5000, 60 + i % 3000, i % 90 * 1000
         FROM n`,
        [start, start],
      ),
    );
  }
  const image = await db.snapshot();
  await db.close();
  return image;
}

// Injected at document start: reports once the sign-in form is usable and a
// frame has been painted, with the page's own timings.
const probe = `(() => {
  const firstScript = performance.now();
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const usable = () => {
    const user = document.querySelector('input[name="username"]');
    const password = document.querySelector('input[name="password"]');
    return user && password && !password.disabled && document.activeElement === user;
  };
  const watch = async () => {
    while (!usable()) await frame();
    await frame();
    await frame();
    const at = performance.now();
    const resources = performance.getEntriesByType("resource").map((e) => ({
      name: e.name.replace(/^[a-z]+:\\/\\/[^/]+/, ""),
      start: e.startTime,
      end: e.responseEnd,
    }));
    const marks = performance.getEntriesByType("mark").map((e) => [e.name.replace("qantel:", ""), Math.round(e.startTime)]);
    hostBridge.invoke("test_report", { origin: performance.timeOrigin, firstScript, usable: at, marks });
  };
  watch();
})();`;

interface Run {
  total: number;
  firstScript: number;
  usable: number;
  marks: [string, number][];
}

async function launchOnce(host: HostSession, seed?: string): Promise<Run> {
  const started = performance.timeOrigin + performance.now();
  const app = await host.launch({ script: probe, env: seed ? { QANTEL_TEST_SEED_IMAGE: seed } : {} });
  const report = await app.waitForReport(undefined, 120_000);
  await app.stop();
  return { total: report.origin + report.usable - started, firstScript: report.firstScript, usable: report.usable, marks: report.marks };
}

const fmt = (ms: number) => ms.toFixed(0).padStart(6);

/** Where the page's time goes: the first script, the start's own marks (load, open, migrate, screen), usable. */
function breakdown(run: Run): string {
  return [
    `first script ${fmt(run.firstScript)}`,
    ...run.marks.map(([name, at]) => `${name} ${fmt(at)}`),
    `usable ${fmt(run.usable)}`,
  ].join(" · ");
}

async function measure(label: string, image: string): Promise<void> {
  const host = await openHostSession();
  try {
    // The shop is stored once (that start is not measured), then the web view's profile is removed.
    await launchOnce(host, image);
    rmSync(join(host.dataFolder, "EBWebView"), { recursive: true, force: true });
    const fresh = await launchOnce(host);
    const warm: Run[] = [];
    for (let i = 0; i < WARM_RUNS; i++) warm.push(await launchOnce(host));
    const mid = [...warm].sort((a, b) => a.total - b.total)[warm.length >> 1];
    console.log(`  ${label}`);
    console.log(`    new profile   ${fmt(fresh.total)}`);
    console.log(
      `    warm profile  ${fmt(median(warm.map((r) => r.total)))} median, ${Math.min(...warm.map((r) => r.total)).toFixed(0)} min (${WARM_RUNS} runs)`,
    );
    console.log(`    in the page (ms since navigation start), warm median run: ${breakdown(mid)}`);
    console.log(`    in the page, new profile:                              ${breakdown(fresh)}`);
  } finally {
    await host.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
