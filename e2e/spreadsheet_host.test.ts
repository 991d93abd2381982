// The spreadsheet worker in the real host window (WebKitGTK, the qantel://
// scheme and the page's content security policy): it starts, writes a
// workbook another reader opens, and parses an import.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import * as XLSX from "@e965/xlsx";
import { openHostSession, reportingScript, repoRoot, type HostSession } from "./lib/host";

function workerAsset(): string {
  const name = readdirSync(join(repoRoot, "web/dist/assets")).find((f) => /^spreadsheet_worker-.*\.js$/.test(f));
  if (!name) throw new Error("no spreadsheet worker in web/dist: run make build");
  return `/assets/${name}`;
}

const script = (asset: string) =>
  reportingScript(`
  const violations = [];
  document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective + " " + e.blockedURI));
  const task = (message) => new Promise((resolve, reject) => {
    const worker = new Worker(${JSON.stringify(asset)}, { type: "module" });
    worker.onerror = (e) => reject(new Error("worker failed: " + e.message));
    worker.onmessage = (e) => {
      if (e.data.ready) return worker.postMessage(message);
      worker.terminate();
      resolve(e.data);
    };
  });
  const written = await task({ kind: "write", sheets: [{
    name: "الأصناف", columns: [
      { header: "name", key: "name", width: 28 },
      { header: "price_sell", key: "price_sell", kind: "money" },
      { header: "vat", key: "vat_rate", kind: "bp" },
    ],
    rows: [{ name: "حليب", price_sell: 450, vat_rate: 500 }, { name: "Rice", price_sell: 1250, vat_rate: 0 }],
  }] });
  if (!written.ok) throw new Error(JSON.stringify(written));
  const parsed = await task({ kind: "products", bytes: written.ok.slice() });
  const damaged = await task({ kind: "products", bytes: written.ok.slice(0, 100) });
  return { bytes: Array.from(written.ok), parsed, damaged, violations };
`);

let session: HostSession | undefined;

beforeAll(async () => {
  session = await openHostSession();
});

afterAll(async () => {
  await session?.close();
});

describe("spreadsheets in the host window", () => {
  it("runs the worker under the page's policy: writes a workbook another reader opens, reads it back, refuses a damaged one", async () => {
    const app = await session!.launch({ script: script(workerAsset()) });
    const report = await app.waitForReport((r) => "ok" in r, 60_000);
    expect(report.ok, report.error).toBe(true);
    const { bytes, parsed, damaged, violations } = report.result;
    expect(violations).toEqual([]);

    const wb = XLSX.read(new Uint8Array(bytes), { type: "array", cellNF: true });
    expect(wb.SheetNames).toEqual(["الأصناف"]);
    const ws = wb.Sheets["الأصناف"];
    expect([ws.A2.v, ws.B2.v, ws.B2.z, ws.C2.v, ws.C2.z]).toEqual(["حليب", 0.45, "#,##0.000", 0.05, "0.00%"]);
    expect(wb.Workbook?.Views?.[0]?.RTL).toBe(true);

    expect(parsed.ok).toEqual({
      rows: [
        { row: 2, data: { name: "حليب", price_sell: 450, vat_rate: 500 } },
        { row: 3, data: { name: "Rice", price_sell: 1250, vat_rate: 0 } },
      ],
      errors: [],
      headers: { name: "name", price_sell: "price_sell", vat: "vat" },
    });
    expect(damaged).toEqual({ appError: { code: "import_bad_file", params: { reason: "zip" } } });
  });
});
