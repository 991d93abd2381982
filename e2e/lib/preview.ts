// Serves a build of the web application with `vite preview` and drives it in
// Debian's Chromium. Everything started here is stopped by its PID, also on failure.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { patient } from "./patience";
import { mkdirSync } from "node:fs";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";
import { chromium, type Browser } from "playwright-core";

const ROOT = fileURLToPath(new URL("../..", import.meta.url));
const WEB = `${ROOT}web`;
export const SCREENSHOTS = `${ROOT}build/screenshots`;

/** Builds the web application into its own folder, so other builds of web/dist are left alone. */
export function buildPages(outDir = `${ROOT}build/e2e-pages`): string {
  const result = spawnSync(
    process.execPath,
    ["node_modules/vite/bin/vite.js", "build", "--outDir", outDir, "--emptyOutDir", "--logLevel", "error"],
    { cwd: WEB, encoding: "utf8", timeout: 180_000 },
  );
  if (result.status !== 0) throw new Error(`vite build failed: ${result.stderr || result.stdout}`);
  return outDir;
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const port = (server.address() as { port: number }).port;
      server.close(() => resolve(port));
    });
  });
}

export interface Preview {
  url: string;
  stop(): Promise<void>;
}

/** Starts `vite preview` on a free port of 127.0.0.1 and waits until it answers. */
export async function startPreview(outDir: string): Promise<Preview> {
  const port = await freePort();
  const child: ChildProcess = spawn(
    process.execPath,
    ["node_modules/vite/bin/vite.js", "preview", "--outDir", outDir, "--host", "127.0.0.1", "--port", String(port), "--strictPort"],
    { cwd: WEB, stdio: ["ignore", "pipe", "pipe"] },
  );
  let output = "";
  child.stdout?.on("data", (d) => (output += d));
  child.stderr?.on("data", (d) => (output += d));
  const url = `http://127.0.0.1:${port}`;
  const stop = () => stopChild(child);
  const deadline = Date.now() + patient(20_000);
  while (Date.now() < deadline) {
    if (child.exitCode !== null) break;
    try {
      const res = await fetch(url, { signal: AbortSignal.timeout(1000) });
      if (res.ok) return { url, stop };
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  await stop();
  throw new Error(`vite preview did not start: ${output}`);
}

function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

export function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      ...extraArgs,
    ],
    timeout: 30_000,
  });
}

export function screenshotPath(name: string): string {
  mkdirSync(SCREENSHOTS, { recursive: true });
  return `${SCREENSHOTS}/${name}.png`;
}

/**
 * For a suite of page tests: builds the pages, serves them and launches
 * Chromium before the suite, and stops both after it.
 */
export function pagesInChromium(hooks: { beforeAll: (fn: () => Promise<void>, ms?: number) => void; afterAll: (fn: () => Promise<void>) => void }) {
  const state: { preview?: Preview; browser?: Browser } = {};
  hooks.beforeAll(async () => {
    const outDir = buildPages();
    state.preview = await startPreview(outDir);
    state.browser = await launchChromium();
  }, 240_000);
  hooks.afterAll(async () => {
    await state.browser?.close().catch(() => {});
    await state.preview?.stop();
  });
  return {
    url: () => state.preview!.url,
    browser: () => state.browser!,
  };
}
