// @vitest-environment happy-dom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { openDatabase, runMigrations } from "../core/db";
import { ar } from "../i18n/ar";

const persist = vi.hoisted(() => ({ openApplicationDatabase: vi.fn() }));
const reports = vi.hoisted(() => ({ startDailySummary: vi.fn() }));
vi.mock("../core/persist", () => persist);
vi.mock("../services/reports/daily_summary", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...reports,
}));

/** A fresh shell module per test: the database is opened once per page. */
async function renderShell(lanService?: { isLanEnabled: () => Promise<boolean>; startLan: () => Promise<unknown> }) {
  vi.resetModules();
  const { Shell } = await import("./shell");
  return render(<Shell lanService={lanService} />);
}

beforeEach(() => {
  localStorage.clear();
  persist.openApplicationDatabase.mockReset();
  reports.startDailySummary.mockReset();
});
afterEach(() => cleanup());

describe("the start on the main station", () => {
  it("shows the loading text, then the generic text and the failure in place of the application", async () => {
    let fail!: (err: Error) => void;
    persist.openApplicationDatabase.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    await renderShell();
    expect(screen.getByText(ar.common.loading)).toBeTruthy();
    fail(new Error("database file is damaged or belongs to another Windows user"));
    const shown = await screen.findByRole("alert");
    expect(shown.textContent).toBe(`${ar.errors.unknown}: database file is damaged or belongs to another Windows user`);
    expect(screen.queryByRole("heading")).toBeNull();
    log.mockRestore();
  });

  it.each([
    ["in a plain browser, without the LAN service", false],
    ["in the host's window, with the LAN service the shop left on", true],
  ])("shows setup on a database without a shop manager and starts the background work %s", async (_, inHost) => {
    const db = await openDatabase();
    await runMigrations(db);
    persist.openApplicationDatabase.mockResolvedValue(db);
    if (inHost) (globalThis as { hostBridge?: unknown }).hostBridge = { invoke: vi.fn() };
    const lanService = { isLanEnabled: vi.fn(async () => true), startLan: vi.fn(async () => ({})) };
    try {
      await renderShell(lanService);
      await screen.findByRole("heading", { name: ar.auth.setup_title });
      // Started once, reading its days through the station's own operations.
      await vi.waitFor(() => expect(reports.startDailySummary).toHaveBeenCalledTimes(1));
      const source = reports.startDailySummary.mock.calls[0][0] as { pendingDailySummaries(): Promise<unknown[]> };
      expect(await source.pendingDailySummaries()).toEqual([]);
      if (inHost) await vi.waitFor(() => expect(lanService.startLan).toHaveBeenCalledWith(db));
      else expect(lanService.startLan).not.toHaveBeenCalled();
    } finally {
      delete (globalThis as { hostBridge?: unknown }).hostBridge;
      await db.close();
    }
  });
});
