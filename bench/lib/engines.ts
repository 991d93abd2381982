// The same benchmark code in the three engines the product meets: Node (the
// tests' engine), Chromium (a LAN device's browser, the browser backend) and
// the real host window (WebKitGTK, its sandbox, settings and CSP). A suite
// is a module under bench/ whose `run(image)` opens the shop image on its
// own database handle, measures, and returns rows of figures; in a page it
// is bundled (core and services included) and injected, and gets the image
// from the host's db_load or from a routed request.
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import { hostOnlyScript, openHostSession, repoRoot } from "../../e2e/lib/host";
import { launchChromium, startPreview } from "../../e2e/lib/preview";

export interface Figure {
  label: string;
  ms: number;
  /** The aim in ms, when there is one. */
  aim?: number;
}

export interface SuiteOptions {
  /** Anything the suite needs besides the image (sizes, ranges). */
  [key: string]: unknown;
}

export type Suite = (image: Uint8Array, options: SuiteOptions) => Promise<Figure[]>;

const WASM_ID = "sql.js/dist/sql-wasm-browser.wasm?url";

/** The built application's engine asset, as the host and the preview serve it. */
function wasmPath(): string {
  const name = readdirSync(join(repoRoot, "web/dist/assets")).find((f) => /^sql-wasm-browser-.*\.wasm$/.test(f));
  if (!name) throw new Error("web/dist has no engine: run make build");
  return `/assets/${name}`;
}

/**
 * The suite as one script that sets `QantelBenchSuite.run`; the engine is
 * the application's own asset (the page's CSP admits nothing else).
 */
async function bundle(suiteFile: string): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: "error",
    plugins: [
      {
        name: "qantel-bench-wasm",
        enforce: "pre",
        resolveId: (id) => (id === WASM_ID ? "\0bench-wasm" : null),
        load: (id) => (id === "\0bench-wasm" ? `export default ${JSON.stringify(wasmPath())};` : null),
      },
    ],
    build: {
      write: false,
      minify: false,
      lib: { entry: suiteFile, formats: ["iife"], name: "QantelBenchSuite", fileName: "suite" },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as { output: { type: string; code?: string }[] }[];
  return outputs[0].output.find((o) => o.type === "chunk")!.code!;
}

/** Runs the suite in Node. */
export async function inNode(suiteFile: string, image: Uint8Array, options: SuiteOptions): Promise<Figure[]> {
  const suite = (await import(suiteFile)) as { run: Suite };
  return suite.run(image, options);
}

/** Runs the suite in Chromium, on a page of the built application. */
export async function inChromium(suiteFile: string, image: Uint8Array, options: SuiteOptions): Promise<Figure[]> {
  const [script, preview, browser] = await Promise.all([bundle(suiteFile), startPreview(join(repoRoot, "web/dist")), launchChromium()]);
  try {
    const page = await browser.newPage();
    await page.route("**/__bench_image", (route) => route.fulfill({ body: Buffer.from(image), contentType: "application/octet-stream" }));
    await page.goto(`${preview.url}/favicon.png`);
    await page.addScriptTag({ content: script });
    return await page.evaluate(async (options) => {
      const image = new Uint8Array(await (await fetch("/__bench_image")).arrayBuffer());
      return (globalThis as unknown as { QantelBenchSuite: { run: Suite } }).QantelBenchSuite.run(image, options);
    }, options);
  } finally {
    await browser.close().catch(() => {});
    await preview.stop();
  }
}

/**
 * Runs the suite in the real host window (the test host under the caller's
 * display), on the image stored as the shop's database. The application's
 * own bridge calls are held, so it never opens the shop beside the suite.
 */
export async function inHostWindow(suiteFile: string, image: Uint8Array, options: SuiteOptions): Promise<Figure[]> {
  const folder = mkdtempSync(join(tmpdir(), "qantel-bench-engines-"));
  const host = await openHostSession();
  try {
    const seed = join(folder, "shop.db");
    writeFileSync(seed, image);
    const script = `${await bundle(suiteFile)}\n${hostOnlyScript(`
      const image = new Uint8Array(await hostBridge.invoke("db_load"));
      return QantelBenchSuite.run(image, ${JSON.stringify(options)});
    `)}`;
    const app = await host.launch({ script, env: { QANTEL_TEST_SEED_IMAGE: seed } });
    const report = await app.waitForReport(undefined, 900_000);
    if (!report.ok) throw new Error(report.error);
    return report.result as Figure[];
  } finally {
    await host.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Prints one table: a row per figure, a column per engine, and the aim. */
export function printEngines(title: string, results: { engine: string; figures: Figure[] }[]): void {
  console.log(`\n${title}`);
  const labels = results[0].figures.map((f) => f.label);
  const width = Math.max(...labels.map((l) => l.length), 10) + 2;
  console.log(`${"".padEnd(width)}${results.map((r) => r.engine.padStart(14)).join("")}          aim`);
  for (const label of labels) {
    const cells = results.map((r) => {
      const f = r.figures.find((x) => x.label === label);
      return (f ? `${f.ms.toFixed(1)} ms` : "–").padStart(14);
    });
    const aim = results[0].figures.find((x) => x.label === label)?.aim;
    console.log(`${label.padEnd(width)}${cells.join("")}${aim === undefined ? "" : `   ≤ ${aim} ms`}`);
  }
}
