// Loads the SQLite engine (sql.js) once per page or process. In Node (tests,
// benchmarks) the wasm is read from node_modules; in the browser Vite ships it
// as an asset and the engine fetches it from there. The module is built here
// so that its file calls pass through the page capture (page_capture.ts).
import initSqlJs from "sql.js";
import type { SqlJsStatic } from "sql.js";
import { PageCapture } from "./page_capture";

type EngineConfig = Parameters<typeof initSqlJs>[0] & {
  useOldExtensionFunctions?: boolean;
  instantiateWasm?: (imports: WebAssembly.Imports, done: (instance: WebAssembly.Instance) => void) => void;
};

export interface Engine {
  SQL: SqlJsStatic;
  /** Undefined when the engine's file calls could not be followed. */
  capture: PageCapture | undefined;
}

let engine: Promise<Engine> | undefined;
let binary: Promise<ArrayBuffer> | undefined;

export function loadEngine(): Promise<Engine> {
  engine ??= start().catch((error: unknown) => {
    engine = undefined; // a failed load may be retried
    binary = undefined;
    throw error;
  });
  return engine;
}

/**
 * Resolves once the engine's WebAssembly is in the page (its compiling may
 * still run). In the host's window the host answers one request at a time,
 * so a start asks for the engine before the database image: it then
 * compiles while the host reads and decrypts the image.
 */
export async function engineFetched(): Promise<void> {
  loadEngine().catch(() => undefined);
  await binary;
}

async function start(): Promise<Engine> {
  binary ??= wasmBytes();
  const wasm = await binary;
  const capture = new PageCapture();
  let memory: WebAssembly.Memory | undefined;
  let failed: (error: unknown) => void = () => undefined;
  const failure = new Promise<never>((_, reject) => (failed = reject));
  const config: EngineConfig = {
    useOldExtensionFunctions: false,
    instantiateWasm(imports, done) {
      const wrapped = capture.wrap(imports as Record<string, Record<string, unknown>>);
      WebAssembly.instantiate(wasm, imports)
        .then(({ instance }) => {
          if (wrapped) memory = Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory);
          done(instance);
        })
        .catch(failed);
      return {};
    },
  };
  // A module that cannot be built fails the load (the start shows it) instead of waiting forever.
  const SQL = await Promise.race([initSqlJs(config), failure]);
  const malloc = (SQL as unknown as { _malloc?: (n: number) => number })._malloc;
  if (!memory || !malloc) return { SQL, capture: undefined };
  capture.attach(memory, malloc);
  return { SQL, capture: (await selfTest(SQL, capture)) ? capture : undefined };
}

/**
 * A scratch database written through the capture: its first state plus the
 * captured ranges must give the bytes the engine exports. Anything else
 * means the engine's calls are not the ones expected.
 */
async function selfTest(SQL: SqlJsStatic, capture: PageCapture): Promise<boolean> {
  const db = new SQL.Database();
  const name = (db as unknown as { filename: string }).filename;
  try {
    db.exec("PRAGMA journal_mode = MEMORY; CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    const base = db.export();
    capture.watch(name);
    db.exec("BEGIN; INSERT INTO t VALUES (2); ROLLBACK");
    capture.drop(name);
    db.exec("INSERT INTO t SELECT zeroblob(5000) FROM t; UPDATE t SET a = 3 WHERE a = 1");
    const change = capture.take(name);
    const after = db.export();
    if (!change || after.length < base.length) return false;
    const composed = new Uint8Array(after.length);
    composed.set(base);
    for (const range of change.ranges) composed.set(range.bytes, range.offset);
    // export() writes some header fields its own way: the format bytes, the
    // change counter, the schema cookie and the version number.
    const own = (i: number) => (i >= 18 && i < 20) || (i >= 24 && i < 28) || (i >= 40 && i < 44) || (i >= 92 && i < 96);
    for (let i = 0; i < after.length; i++) {
      if (composed[i] !== after[i] && !own(i)) return false;
    }
    return true;
  } catch {
    return false;
  } finally {
    capture.unwatch(name);
    db.close();
  }
}

function runsInNode(): boolean {
  return typeof process !== "undefined" && typeof process.versions?.node === "string";
}

/** The module's bytes, from node_modules (Node) or from the app's own asset (browser). */
async function wasmBytes(): Promise<ArrayBuffer> {
  if (runsInNode()) {
    // Module names in variables keep the bundler from pulling Node built-ins
    // into the browser build.
    const moduleName = "node:module";
    const fsName = "node:fs/promises";
    const { createRequire } = (await import(/* @vite-ignore */ moduleName)) as typeof import("node:module");
    const { readFile } = (await import(/* @vite-ignore */ fsName)) as typeof import("node:fs/promises");
    const file = createRequire(import.meta.url).resolve("sql.js/dist/sql-wasm.wasm");
    const bytes = await readFile(file);
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  }
  const { default: url } = await import("sql.js/dist/sql-wasm-browser.wasm?url");
  // The whole file before compiling: the host's window then serves the image next.
  const response = await fetch(url);
  if (!response.ok) throw new Error(`SQLite engine: ${response.status} for ${url}`);
  return response.arrayBuffer();
}
