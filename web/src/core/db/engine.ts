// Loads the SQLite engine (sql.js) once per page or process. In Node (tests,
// benchmarks) the wasm is read from node_modules; in the browser Vite ships it
// as an asset and the engine fetches it from there.
import initSqlJs from "sql.js";
import type { SqlJsStatic } from "sql.js";

type EngineConfig = Parameters<typeof initSqlJs>[0] & { useOldExtensionFunctions?: boolean };

let engine: Promise<SqlJsStatic> | undefined;
let binary: Promise<EngineConfig> | undefined;

export function loadEngine(): Promise<SqlJsStatic> {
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

async function start(): Promise<SqlJsStatic> {
  binary ??= wasmSource();
  const config: EngineConfig = { ...(await binary), useOldExtensionFunctions: false };
  return initSqlJs(config);
}

function runsInNode(): boolean {
  return typeof process !== "undefined" && typeof process.versions?.node === "string";
}

async function wasmSource(): Promise<EngineConfig> {
  if (runsInNode()) {
    // Module names in variables keep the bundler from pulling Node built-ins
    // into the browser build.
    const moduleName = "node:module";
    const fsName = "node:fs/promises";
    const { createRequire } = (await import(/* @vite-ignore */ moduleName)) as typeof import("node:module");
    const { readFile } = (await import(/* @vite-ignore */ fsName)) as typeof import("node:fs/promises");
    const file = createRequire(import.meta.url).resolve("sql.js/dist/sql-wasm.wasm");
    const bytes = await readFile(file);
    return { wasmBinary: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer };
  }
  const { default: url } = await import("sql.js/dist/sql-wasm-browser.wasm?url");
  const response = await fetch(url);
  if (!response.ok) throw new Error(`the database engine did not load (${response.status})`);
  return { wasmBinary: await response.arrayBuffer() };
}
