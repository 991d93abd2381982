// A private CUPS server for print tests: its own configuration, spool and
// socket under a temporary folder, and cups-pdf queues whose PDFs land in a
// folder of their own. Other test runs and the system's CUPS are untouched.
//
//   const cups = await startCups();
//   const queue = cups.addPdfQueue();             // unique name, accepting jobs
//   env CUPS_SERVER = cups.server                 // for the host and the lp tools
//   await queue.waitForPdfs(1);                   // the PDFs it wrote
//   await cups.stop();                            // daemon, queues, folders, configs
//
// cups-pdf reads its settings from /etc/cups/cups-pdf-<device>.conf, so each
// queue gets one such file (removed by stop) pointing its output into our folder.
//
//   const drawer = cups.addRecordingQueue();       // a raw queue whose backend
//   await drawer.waitForJobs(1);                    // appends every job's bytes
//   drawer.bytes();                                 // to a file of its own
//
// The recording backend lives in the server's own ServerBin, beside links to
// the system's filters and backends.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { patient } from "./patience";

const CUPS_PDF_CONFIG_DIR = "/etc/cups";
const SYSTEM_SERVER_BIN = "/usr/lib/cups";
const RECORDER = "qantel-record";
const RECORDER_SCRIPT = `#!/bin/sh
# A test backend: appends every job's bytes to the file its device URI names.
if [ $# -eq 0 ]; then echo 'direct ${RECORDER} "Unknown" "Qantel test recorder"'; exit 0; fi
out="\${DEVICE_URI#${RECORDER}:}"
if [ $# -ge 6 ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
`;

/** The server's programs: the system's, plus the recording backend (mode 0700: it runs as root). */
function makeServerBin(dir: string): void {
  mkdirSync(join(dir, "backend"), { recursive: true, mode: 0o755 });
  for (const entry of readdirSync(SYSTEM_SERVER_BIN)) {
    if (entry !== "backend") symlinkSync(join(SYSTEM_SERVER_BIN, entry), join(dir, entry));
  }
  for (const backend of readdirSync(join(SYSTEM_SERVER_BIN, "backend"))) {
    symlinkSync(join(SYSTEM_SERVER_BIN, "backend", backend), join(dir, "backend", backend));
  }
  writeFileSync(join(dir, "backend", RECORDER), RECORDER_SCRIPT, { mode: 0o700 });
}
const PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

export interface PdfQueue {
  readonly name: string;
  readonly outDir: string;
  /** PDF files written so far, oldest first. */
  pdfs(): string[];
  /** Waits until `count` PDFs are there and the queue has no job left in progress. */
  waitForPdfs(count: number, timeoutMs?: number): Promise<string[]>;
  /** Every job the queue ever had, completed or not. */
  jobCount(): number;
}

export interface RecordingQueue {
  readonly name: string;
  /** Every byte the queue's jobs carried, in order. */
  bytes(): Buffer;
  /** Waits until `count` jobs have completed. */
  waitForJobs(count: number, timeoutMs?: number): Promise<void>;
}

export interface Cups {
  readonly server: string;
  readonly env: NodeJS.ProcessEnv;
  addPdfQueue(options?: { reject?: boolean; stop?: boolean }): PdfQueue;
  addRecordingQueue(): RecordingQueue;
  /** Runs one of the CUPS command-line tools against this server. */
  tool(command: string, args: string[]): string;
  stop(): Promise<void>;
}

/** cups-pdf must run as root (its backend is mode 0700); without root the print tests cannot run. */
export function canRunCups(): boolean {
  return process.getuid?.() === 0 && existsSync("/usr/sbin/cupsd") && existsSync("/usr/lib/cups/backend/cups-pdf") && existsSync(PPD);
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export async function startCups(): Promise<Cups> {
  const root = mkdtempSync(join(tmpdir(), "qantel-cups-"));
  // Filters run as the lp user: it must reach the folder and write its temporary files.
  chmodSync(root, 0o755);
  const dirs = ["spool", "cache", "state", "log", "out"].map((d) => join(root, d));
  for (const d of dirs) mkdirSync(d, { mode: 0o755 });
  const tmp = join(root, "tmp");
  mkdirSync(tmp);
  chmodSync(tmp, 0o1777);
  const server = join(root, "cups.sock");
  makeServerBin(join(root, "bin"));
  writeFileSync(
    join(root, "cups-files.conf"),
    [
      `ServerRoot ${root}`,
      `RequestRoot ${root}/spool`,
      `CacheDir ${root}/cache`,
      `StateDir ${root}/state`,
      `TempDir ${tmp}`,
      `ErrorLog ${root}/log/error_log`,
      `AccessLog ${root}/log/access_log`,
      `PageLog ${root}/log/page_log`,
      `Printcap ${root}/printcap`,
      `ServerBin ${root}/bin`,
      "SystemGroup root",
      "",
    ].join("\n"),
  );
  writeFileSync(
    join(root, "cupsd.conf"),
    [
      `Listen ${server}`,
      "LogLevel warn",
      "WebInterface No",
      "Browsing No",
      "PreserveJobHistory Yes",
      "<Location />",
      "  Order allow,deny",
      "  Allow all",
      "</Location>",
      "<Policy default>",
      "  <Limit All>",
      "    Order deny,allow",
      "  </Limit>",
      "</Policy>",
      "",
    ].join("\n"),
  );
  const daemon: ChildProcess = spawn(
    "/usr/sbin/cupsd",
    ["-f", "-c", join(root, "cupsd.conf"), "-s", join(root, "cups-files.conf")],
    { stdio: "ignore" },
  );
  const env: NodeJS.ProcessEnv = { ...process.env, CUPS_SERVER: server };
  const configs: string[] = [];
  let count = 0;

  const tool = (command: string, args: string[]) => {
    const r = spawnSync(command, args, { env, encoding: "utf8", timeout: 15000 });
    if (r.error) throw r.error;
    if (r.status !== 0) throw new Error(`${command} ${args.join(" ")}: ${r.stderr || r.stdout}`);
    return r.stdout;
  };

  const stop = async () => {
    if (daemon.exitCode === null && daemon.signalCode === null) {
      const ended = new Promise((r) => daemon.once("exit", r));
      daemon.kill("SIGTERM");
      await Promise.race([ended, sleep(5000)]);
      if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill("SIGKILL");
    }
    for (const file of configs) rmSync(file, { force: true });
    rmSync(root, { recursive: true, force: true });
  };

  const deadline = Date.now() + patient(10000);
  for (;;) {
    if (existsSync(server) && spawnSync("lpstat", ["-r"], { env, encoding: "utf8" }).stdout.includes("is running")) break;
    if (daemon.exitCode !== null || Date.now() > deadline) {
      await stop();
      throw new Error("the private cupsd did not start");
    }
    await sleep(50);
  }

  const newName = () => `qantel-test-${process.pid}-${++count}-${Math.random().toString(36).slice(2, 8)}`;
  const jobsOf = (name: string, which: string) => tool("lpstat", ["-W", which, "-o", name]).split("\n").filter(Boolean).length;

  return {
    server,
    env,
    tool,
    stop,
    addRecordingQueue() {
      const name = newName();
      const file = join(root, "out", `${name}.bin`);
      writeFileSync(file, "");
      tool("lpadmin", ["-p", name, "-v", `${RECORDER}:${file}`, "-E"]);
      return {
        name,
        bytes: () => readFileSync(file),
        async waitForJobs(want, timeoutMs = 30000) {
          const end = Date.now() + patient(timeoutMs);
          while (jobsOf(name, "completed") < want || jobsOf(name, "not-completed") > 0) {
            if (Date.now() > end) throw new Error(`${name}: ${jobsOf(name, "completed")} of ${want} jobs after ${timeoutMs} ms`);
            await sleep(100);
          }
        },
      };
    },
    addPdfQueue({ reject = false, stop: stopped = false } = {}) {
      const name = newName();
      const outDir = join(root, "out", name);
      mkdirSync(outDir, { mode: 0o755 });
      const spoolDir = join(root, "out", `${name}.spool`);
      mkdirSync(spoolDir, { mode: 0o755 });
      const config = join(CUPS_PDF_CONFIG_DIR, `cups-pdf-${name}.conf`);
      configs.push(config);
      writeFileSync(config, [`Out ${outDir}`, `AnonDirName ${outDir}`, `Spool ${spoolDir}`, `Log ${root}/log`, "Grp root", ""].join("\n"));
      tool("lpadmin", ["-p", name, "-v", `cups-pdf:/${name}`, "-E", "-P", PPD]);
      if (reject) tool("cupsreject", [name]);
      if (stopped) tool("cupsdisable", [name]);
      const pdfs = () =>
        readdirSync(outDir)
          .filter((f) => f.endsWith(".pdf"))
          .map((f) => join(outDir, f))
          .sort((a, b) => statSync(a).mtimeMs - statSync(b).mtimeMs);
      const jobsIn = (which: string) => jobsOf(name, which);
      return {
        name,
        outDir,
        pdfs,
        jobCount: () => jobsIn("all"),
        async waitForPdfs(want, timeoutMs = 60000) {
          const end = Date.now() + patient(timeoutMs);
          for (;;) {
            const found = pdfs();
            if (found.length >= want && jobsIn("not-completed") === 0) return found;
            if (Date.now() > end) throw new Error(`${name}: ${found.length} of ${want} PDFs after ${timeoutMs} ms`);
            await sleep(100);
          }
        },
      };
    },
  };
}

/** A PDF page's size in millimetres, as pdfinfo reports it. */
export function pdfPageSizesMm(file: string): { widthMm: number; heightMm: number }[] {
  const out = spawnSync("pdfinfo", ["-f", "1", "-l", "9999", file], { encoding: "utf8" }).stdout;
  return [...out.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map((m) => ({
    widthMm: (Number(m[1]) * 25.4) / 72,
    heightMm: (Number(m[2]) * 25.4) / 72,
  }));
}
