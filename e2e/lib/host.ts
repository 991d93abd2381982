// Launches the real host executable for end-to-end tests and benchmarks.
//
//   const host = await openHostSession();            // temp XDG folders + own session bus
//   const app = await host.launch({ script });        // qantel-testhost with a page script
//   const report = await app.waitForReport();         // first QANTEL_TEST_REPORT line
//   await host.screenshot("host-window");             // build/screenshots/host-window.png
//   await host.close();                               // stops every process, removes folders
//
// Needs DISPLAY (scripts/with-display.sh provides one). The build folder is
// build/host unless QANTEL_HOST_BUILD names another.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { PATIENCE, patient } from "./patience";

export const repoRoot = resolve(new URL("../..", import.meta.url).pathname);
export const hostBuild = resolve(repoRoot, process.env.QANTEL_HOST_BUILD ?? "build/host");
export const testHostBinary = join(hostBuild, "app/qantel-testhost");
export const productBinary = join(hostBuild, "app/qantel");
export const windowTitle = "Qantel POS";

const reportPrefix = "QANTEL_TEST_REPORT ";

export interface LaunchOptions {
  /** Executable to run; the test host by default. */
  binary?: string;
  /** Page script injected after the bridge (test host only). */
  script?: string;
  /** Extra environment variables. */
  env?: Record<string, string>;
}

export interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

/** One running host process. */
export interface HostProcess {
  readonly child: ChildProcess;
  /** Everything the process wrote so far. */
  stdout(): string;
  stderr(): string;
  /** The JSON of the next report line (from `test_report`) that matches. */
  waitForReport<T = any>(match?: (report: any) => boolean, timeoutMs?: number): Promise<T>;
  /** Resolves when the process ends; rejects after the timeout. */
  waitForExit(timeoutMs?: number): Promise<Exit>;
  /** SIGTERM (the host closes its window and ends), SIGKILL if it hangs; then WebKit's helpers. */
  stop(): Promise<void>;
}

function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout;
  return Promise.race([
    promise,
    new Promise<T>((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

let sandboxWorks: boolean | undefined;
/** WebKit's web process sandbox (bwrap) cannot run in some containers. */
function sandboxEnv(): Record<string, string> {
  if (sandboxWorks === undefined) {
    const probe = spawnSync("bwrap", ["--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "true"], {
      timeout: 10000,
      stdio: "ignore",
    });
    sandboxWorks = probe.status === 0;
  }
  return sandboxWorks ? {} : { WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" };
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/**
 * Running (not zombie) processes that match: by process group, or by an
 * exact variable in their environment (which also finds helpers that left
 * the group).
 */
function liveProcesses(match: { group?: number; envEntry?: string }): number[] {
  const found: number[] = [];
  for (const name of readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      // pid (comm) state ppid pgrp …; comm may hold spaces and parentheses.
      const [state, , group] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (state === "Z" || state === "X") continue;
      if (match.group !== undefined && Number(group) === match.group) {
        found.push(Number(name));
        continue;
      }
      if (match.envEntry && readFileSync(`/proc/${name}/environ`, "latin1").split("\0").includes(match.envEntry)) {
        found.push(Number(name));
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

/** Waits up to `ms` for the matching processes to end, then kills what is left and waits again. */
async function endProcesses(match: { group?: number; envEntry?: string }, ms: number): Promise<void> {
  for (const kill of [false, true]) {
    if (kill) for (const pid of liveProcesses(match)) try { process.kill(pid, "SIGKILL"); } catch { /* gone */ }
    const deadline = Date.now() + ms;
    while (liveProcesses(match).length > 0 && Date.now() < deadline) await sleep(50);
  }
}

function run(command: string, args: string[], env: NodeJS.ProcessEnv = process.env): string {
  const result = spawnSync(command, args, { env, timeout: 15000, encoding: "utf8" });
  if (result.error) throw result.error;
  return result.stdout ?? "";
}

function startProcess(binary: string, env: NodeJS.ProcessEnv): HostProcess {
  // Its own process group, so stopping it also stops WebKit's helper processes.
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  let out = "";
  let err = "";
  let reportsSeen = 0;
  const waiters = new Set<() => void>();
  const wake = () => waiters.forEach((w) => w());
  child.stdout!.setEncoding("utf8").on("data", (d: string) => ((out += d), wake()));
  child.stderr!.setEncoding("utf8").on("data", (d: string) => ((err += d), wake()));
  const exited = new Promise<Exit>((res) =>
    child.on("exit", (code, signal) => {
      res({ code, signal });
      wake();
    }),
  );
  let exit: Exit | undefined;
  exited.then((e) => (exit = e));

  // Whole lines only: a long report may arrive in several pieces.
  const reports = () =>
    out
      .split("\n")
      // The last piece is a line still arriving (a long report comes in chunks).
      .slice(0, -1)
      .filter((l) => l.startsWith(reportPrefix))
      .map((l) => JSON.parse(l.slice(reportPrefix.length)));

  return {
    child,
    stdout: () => out,
    stderr: () => err,
    waitForReport(match = () => true, timeoutMs = 30000) {
      return withTimeout(
        new Promise((res, reject) => {
          const check = () => {
            const all = reports();
            for (let i = reportsSeen; i < all.length; i++) {
              if (match(all[i])) {
                reportsSeen = i + 1;
                waiters.delete(check);
                return res(all[i]);
              }
            }
            if (exit) {
              waiters.delete(check);
              reject(new Error(`host exited (${JSON.stringify(exit)}) before reporting; stderr:\n${err}`));
            }
          };
          waiters.add(check);
          check();
        }),
        patient(timeoutMs),
        "a report line from the host",
      );
    },
    waitForExit(timeoutMs = 30000) {
      return withTimeout(exited, patient(timeoutMs), "the host to exit");
    },
    async stop() {
      const signalGroup = (signal: NodeJS.Signals) => {
        try {
          process.kill(-child.pid!, signal);
        } catch {
          // the group is gone
        }
      };
      if (!exit) {
        child.kill("SIGTERM");
        try {
          await withTimeout(exited, 5000, "SIGTERM");
        } catch {
          signalGroup("SIGKILL");
          await withTimeout(exited, 5000, "SIGKILL");
        }
      }
      // WebKit's helpers finish their writes once the host is gone; give
      // them a moment, then stop whatever is left (zombies do not count).
      await endProcesses({ group: child.pid! }, 3000);
    },
  };
}

/** Temporary XDG folders and one session bus, shared by the launches in it. */
export interface HostSession {
  /** The temporary root; data, config and cache folders live under it. */
  readonly root: string;
  /** XDG_DATA_HOME; the app's data folder is `${dataHome}/om.qantel.pos`. */
  readonly dataHome: string;
  readonly dataFolder: string;
  readonly env: NodeJS.ProcessEnv;
  launch(options?: LaunchOptions): Promise<HostProcess>;
  /** Ids of the X windows titled "Qantel POS" (visible ones only by default). */
  windows(options?: { visibleOnly?: boolean }): string[];
  /** Polls until at least one window is there. */
  waitForWindow(timeoutMs?: number): Promise<string>;
  /** Saves the whole screen to build/screenshots/<name>.png and returns the path. */
  screenshot(name: string): string;
  /** Stops every process of the session and removes the folders. */
  close(): Promise<void>;
}

export interface SessionOptions {
  /** The session bus on a socket file instead of an abstract socket, which a network namespace cannot reach. */
  busSocketFile?: boolean;
  /** An X display of the test's own (a screen of a given size), instead of DISPLAY. */
  display?: string;
}

export async function openHostSession(options: SessionOptions = {}): Promise<HostSession> {
  const display = options.display ?? process.env.DISPLAY;
  if (!display) throw new Error("DISPLAY is not set: run under scripts/with-display.sh");
  const root = mkdtempSync(join(tmpdir(), "qantel-host-"));
  const dirs = { data: join(root, "data"), config: join(root, "config"), cache: join(root, "cache"), runtime: join(root, "run") };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true, mode: 0o700 });

  // Own session bus: uniqueness needs one, and nothing leaks to the caller's.
  const busArgs = ["--session", "--fork", "--print-address=1", "--print-pid=1"];
  if (options.busSocketFile) busArgs.push(`--address=unix:path=${join(root, "bus")}`);
  const busOut = run("dbus-daemon", busArgs).trim().split("\n");
  const busAddress = busOut[0];
  const busPid = Number(busOut[1]);
  if (!busAddress || !Number.isInteger(busPid)) throw new Error(`dbus-daemon did not start: ${busOut.join(" ")}`);

  const env: NodeJS.ProcessEnv = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    DBUS_SESSION_BUS_ADDRESS: busAddress,
    ...sandboxEnv(),
  };
  const processes: HostProcess[] = [];
  let scriptCount = 0;

  const session: HostSession = {
    root,
    dataHome: dirs.data,
    dataFolder: join(dirs.data, "om.qantel.pos"),
    env,
    async launch(options = {}) {
      const launchEnv: NodeJS.ProcessEnv = { ...env, ...options.env };
      if (options.script !== undefined) {
        const file = join(root, `script-${++scriptCount}.js`);
        writeFileSync(file, options.script);
        launchEnv.QANTEL_TEST_SCRIPT = file;
      }
      const p = startProcess(options.binary ?? testHostBinary, launchEnv);
      processes.push(p);
      return p;
    },
    windows({ visibleOnly = true } = {}) {
      const args = ["search", ...(visibleOnly ? ["--onlyvisible"] : []), "--name", `^${windowTitle}$`];
      return run("xdotool", args, env).split("\n").filter(Boolean);
    },
    async waitForWindow(timeoutMs = 30000) {
      const deadline = Date.now() + patient(timeoutMs);
      for (;;) {
        const found = session.windows();
        if (found.length > 0) return found[0];
        if (Date.now() > deadline) throw new Error(`no "${windowTitle}" window after ${timeoutMs} ms`);
        await new Promise((r) => setTimeout(r, 100));
      }
    },
    screenshot(name) {
      const dir = join(repoRoot, "build/screenshots");
      mkdirSync(dir, { recursive: true });
      const file = join(dir, `${name}.png`);
      run("import", ["-window", "root", file], env);
      return file;
    },
    async close() {
      await Promise.allSettled(processes.map((p) => p.stop()));
      // Anything still running with this session's folders (a helper that
      // left its group, say) would keep writing into them.
      const ours = { envEntry: `XDG_CACHE_HOME=${dirs.cache}` };
      await endProcesses(ours, 2000);
      try {
        process.kill(busPid, "SIGTERM");
      } catch {
        // already gone
      }
      for (let attempt = 1; ; attempt++) {
        try {
          rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
          return;
        } catch (error) {
          if (attempt === 10) throw error;
          await endProcesses(ours, 500);
          await sleep(200);
        }
      }
    },
  };
  return session;
}

/** Page-script helper: wraps a test body so its result (or error) is reported once the page has loaded. */
export function reportingScript(body: string): string {
  return `(() => {
  const run = async () => { ${body} };
  const report = (value) => hostBridge.invoke("test_report", value);
  const start = () => run().then(
    (result) => report({ ok: true, result: result ?? null }),
    // (WebKit's stacks leave the message out.)
    (error) => report({ ok: false, error: typeof error === "string" ? error : error && error.stack && !String(error.stack).includes(error.message) ? error.message + "\\n" + error.stack : String(error && error.stack || error) }),
  );
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();`;
}

/**
 * Like `reportingScript`, for tests of the host's own commands: the
 * application on the page never hears back from the host (its bridge calls
 * stay unanswered), so it neither loads nor saves, and only the test body's
 * calls reach the store. Without this the page's first start saves its new
 * empty shop at a moment of its own, in the middle of the test's saves.
 */
export function hostOnlyScript(body: string): string {
  return `(() => {
  const bridge = window.hostBridge;
  const pageFetch = window.fetch;
  let ours = 0;
  window.fetch = function (input, init) {
    const url = typeof input === "string" ? input : input instanceof Request ? input.url : String(input);
    if (ours === 0 && url.startsWith("qantel://app/__ipc/")) return new Promise(() => {});
    return pageFetch.call(this, input, init);
  };
  // invoke calls fetch before its first await, so the count marks our calls alone.
  const hostBridge = Object.freeze({
    Channel: bridge.Channel,
    invoke(...args) {
      ours++;
      try { return bridge.invoke(...args); } finally { ours--; }
    },
  });
  ${reportingScript(body)}
})();`;
}

/**
 * Page-script helpers: `until(what, test, ms)` polls until `test` gives a
 * value, `field(name)` finds an input by name, `fill(name, value)` types into
 * it as React sees typing.
 */
export const PAGE_HELPERS = `
  const until = async (what, test, ms = 30000) => {
    const end = Date.now() + ms * ${PATIENCE};
    for (;;) {
      const value = await test();
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out waiting for " + what);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const field = (name) => document.querySelector('input[name="' + name + '"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const fill = (name, value) => {
    const input = field(name);
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
`;

/** Page-script steps (after `PAGE_HELPERS`): sign in as `user` and open the sales screen. */
export function openSalesScreenSteps(user: { username: string; password: string }): string {
  return `
  await until("sign-in", () => field("username"), 120000);
  fill("username", ${JSON.stringify(user.username)});
  fill("password", ${JSON.stringify(user.password)});
  field("username").form.requestSubmit();
  (await until("the sales screen entry", () => document.querySelector(".nav-item[data-screen=pos]"), 120000)).click();
  await until("the search box", () => document.querySelector("input[role=combobox]"), 120000);
`;
}

/** The windows of a failed start's native dialog: titled "Qantel", never the main window's title. */
export function startFailureDialogs(env: NodeJS.ProcessEnv): string[] {
  return spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Qantel$"], { env, encoding: "utf8", timeout: 10000 })
    .stdout.split("\n")
    .filter(Boolean);
}

/** Waits for a failed start's dialog and closes it, as the person in front of it would. */
export async function closeStartFailureDialog(env: NodeJS.ProcessEnv, timeoutMs = 20000): Promise<void> {
  const deadline = Date.now() + patient(timeoutMs);
  let dialogs = startFailureDialogs(env);
  while (dialogs.length === 0) {
    if (Date.now() > deadline) throw new Error("no start failure dialog appeared");
    await new Promise((r) => setTimeout(r, 100));
    dialogs = startFailureDialogs(env);
  }
  spawnSync("xdotool", ["windowactivate", "--sync", dialogs[0], "key", "--clearmodifiers", "Escape"], { env, timeout: 10000 });
}
