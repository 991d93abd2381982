// Where the spreadsheet work runs: in a worker when one starts, in the page
// when none can, and a worker lost half-way is a failure, never a silent retry.
import * as XLSX from "@e965/xlsx";
import { afterEach, describe, expect, it, vi } from "vitest";
import { runSpreadsheetTask } from "./spreadsheet_client";
import { sheetFile } from "./test_files";

type Handler = ((event: any) => void) | null;

/** A stand-in Worker that fails before its first message, or after saying it is ready. */
function fakeWorker(fails: "at start" | "after ready") {
  return class {
    onmessage: Handler = null;
    onerror: Handler = null;
    constructor() {
      setTimeout(() => {
        if (fails === "at start") this.onerror?.({ preventDefault() {}, message: "no module workers" });
        else this.onmessage?.({ data: { ready: true } });
      });
    }
    postMessage() {
      setTimeout(() => this.onerror?.({ preventDefault() {}, message: "out of memory" }));
    }
    terminate() {}
  };
}

afterEach(() => vi.unstubAllGlobals());

describe("runSpreadsheetTask", () => {
  it("runs in the page without workers, with application errors kept as such", async () => {
    const bytes = await runSpreadsheetTask<Uint8Array>({ kind: "write", sheets: [{ name: "s", columns: [{ header: "name", key: "n" }], rows: [{ n: "Tea" }] }] });
    expect(XLSX.read(bytes, { type: "array" }).Sheets.s.A2.v).toBe("Tea");
    await expect(runSpreadsheetTask({ kind: "products", bytes: sheetFile([["name"], ["Tea"]]) })).rejects.toEqual(
      expect.objectContaining({ name: "AppError", code: "import_missing_columns" }),
    );
  });

  it("falls back to the page when a worker cannot start, and fails when one dies at work", async () => {
    vi.stubGlobal("Worker", fakeWorker("at start"));
    const parsed = await runSpreadsheetTask({ kind: "customers", bytes: sheetFile([["name"], ["Salim"]]) });
    expect(parsed).toEqual({ rows: [{ row: 2, data: { name: "Salim", phone: null, email: null, address: null } }], errors: [], headers: { name: "name" } });

    vi.stubGlobal("Worker", fakeWorker("after ready"));
    await expect(runSpreadsheetTask({ kind: "customers", bytes: sheetFile([["name"], ["Salim"]]) })).rejects.toThrow("out of memory");
  });
});
