// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { openDatabase, runMigrations } from "../core/db";
import { ar } from "../i18n/ar";
import { en } from "../i18n/en";

const persist = vi.hoisted(() => ({
  openApplicationDatabase: vi.fn(),
  listSnapshots: vi.fn(),
  loadSnapshot: vi.fn(),
  recoverDatabase: vi.fn(),
  decryptBackup: vi.fn(),
  isDatabaseImage: (bytes: Uint8Array) => bytes.length >= 100,
  lostAtStart: async () => undefined,
  savingWatcher: undefined as ((failing: boolean) => void) | undefined,
  watchSaves: async (watcher: (failing: boolean) => void) => {
    persist.savingWatcher = watcher;
    watcher(false);
    return () => {};
  },
}));
const reports = vi.hoisted(() => ({ startDailySummary: vi.fn() }));
vi.mock("../core/persist", () => persist);
vi.mock("../services/reports/daily_summary", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...reports,
}));

/** A fresh shell module per test: the database is opened once per page. */
async function renderShell() {
  vi.resetModules();
  const { Shell } = await import("./shell");
  return render(<Shell screens={[]} />);
}

beforeEach(() => {
  localStorage.clear();
  for (const fn of [persist.openApplicationDatabase, persist.listSnapshots, persist.loadSnapshot, persist.recoverDatabase]) fn.mockReset();
  persist.listSnapshots.mockResolvedValue([]);
  reports.startDailySummary.mockReset();
});
afterEach(() => cleanup());

describe("the start on the main station", () => {
  it("shows the loading text, then what happened in plain words with the technical text under details", async () => {
    let fail!: (err: Error) => void;
    persist.openApplicationDatabase.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    await renderShell();
    expect(screen.getByText(ar.common.loading)).toBeTruthy();
    fail(new Error("db_load: database file is damaged or belongs to another Windows user"));
    await screen.findByRole("heading", { name: ar.auth.recovery.title });
    // The host's sentence in the screen's own words: damaged, or another user's or computer's.
    expect(screen.getByRole("alert").textContent).toBe(`${ar.auth.recovery.foreign} ${ar.auth.recovery.nothing_deleted}`);
    expect(screen.getByText("db_load: database file is damaged or belongs to another Windows user").closest("details")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "English" }));
    await screen.findByRole("heading", { name: en.auth.recovery.title });
    log.mockRestore();
  });

  it("brings the shop back from the newest readable snapshot, says where the damaged files are, then starts again", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    persist.openApplicationDatabase.mockRejectedValueOnce(new Error("file is not a database"));
    persist.listSnapshots.mockResolvedValue([{ day: "2025-03-03" }, { day: "2025-03-02", label: { sales: 41, last: "2025-03-01T17:30:00.000Z" } }]);
    const image = new Uint8Array(200);
    persist.loadSnapshot.mockImplementation(async (day: string) => (day === "2025-03-02" ? image : new Uint8Array(3)));
    persist.recoverDatabase.mockResolvedValue({ folder: "/data/om.qantel.pos", files: ["qantel.db.damaged-2025-03-03-09-00-00.enc"] });
    const db = await openDatabase();
    await runMigrations(db);
    persist.openApplicationDatabase.mockResolvedValue(db);
    try {
      await renderShell();
      const day = await screen.findByRole("button", { name: new RegExp("2025") });
      expect(screen.getAllByRole("button").filter((b) => b.classList.contains("recovery-day"))).toHaveLength(1);
      // What the snapshot holds, with the time in the shop's zone.
      expect(day.textContent).toContain("41");
      expect(day.textContent).toContain("2025-03-01 21:30");
      fireEvent.click(day);
      fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: ar.common.confirm }));
      await screen.findByRole("heading", { name: ar.auth.recovery.done });
      expect(persist.recoverDatabase).toHaveBeenCalledWith(image);
      expect(screen.getByText("/data/om.qantel.pos")).toBeTruthy();
      expect(screen.getByText("qantel.db.damaged-2025-03-03-09-00-00.enc")).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: ar.auth.recovery.continue }));
      await screen.findByRole("heading", { name: ar.auth.setup_title });
      expect(persist.openApplicationDatabase).toHaveBeenCalledTimes(2);
    } finally {
      await db.close();
      log.mockRestore();
    }
  });

  it.each([
    ["in a plain browser, without the LAN service", false],
    ["in the host's window, with the LAN service the shop left on", true],
  ])("shows setup on a database without a shop manager and starts the background work %s", async (_, inHost) => {
    const db = await openDatabase();
    await runMigrations(db);
    await db.run("INSERT INTO app_state (key, value) VALUES ('lan_enabled', '1')");
    persist.openApplicationDatabase.mockResolvedValue(db);
    const copies = { folder: null, password: false, last: null, failure: null };
    const invoke = vi.fn(async (command: string, _payload?: unknown) =>
      command === "lan_start" ? { urls: [], fingerprint: "" } : command.startsWith("copies_") ? copies : null,
    );
    class Channel {
      onmessage = null;
    }
    if (inHost) (globalThis as { hostBridge?: unknown }).hostBridge = { invoke, Channel };
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      await renderShell();
      await screen.findByRole("heading", { name: ar.auth.setup_title });
      // Started once, reading its days through the station's own operations.
      await vi.waitFor(() => expect(reports.startDailySummary).toHaveBeenCalledTimes(1));
      const source = reports.startDailySummary.mock.calls[0][0] as { pendingDailySummaries(): Promise<unknown[]> };
      expect(await source.pendingDailySummaries()).toEqual([]);
      // The page's language for the host's own dialogs comes first, at once.
      // Then the LAN service, the copies banner's status and the day's backup copy.
      if (inHost) {
        await vi.waitFor(() => expect(invoke.mock.calls.map((c) => c[0])).toHaveLength(4));
        const calls = invoke.mock.calls.map((c) => c[0]);
        expect(calls[0]).toBe("set_language");
        expect(calls.slice(1).sort()).toEqual(["copies_make", "copies_status", "lan_start"]);
        expect(invoke.mock.calls.find((c) => c[0] === "copies_make")![1]).toMatchObject({ occasion: "day_start" });
      }
      // A plain browser has no listener to start, and does not try.
      else expect(log).not.toHaveBeenCalled();
    } finally {
      log.mockRestore();
      delete (globalThis as { hostBridge?: unknown }).hostBridge;
      await db.close();
    }
  });

  it("shows the banner while saves keep failing, over any screen, until a save succeeds", async () => {
    const db = await openDatabase();
    await runMigrations(db);
    persist.openApplicationDatabase.mockResolvedValue(db);
    try {
      await renderShell();
      await screen.findByRole("heading", { name: ar.auth.setup_title });
      expect(screen.queryByText(ar.common.not_saving)).toBeNull();
      act(() => persist.savingWatcher!(true));
      expect(screen.getByRole("alert").textContent).toBe(ar.common.not_saving);
      act(() => persist.savingWatcher!(false));
      expect(screen.queryByText(ar.common.not_saving)).toBeNull();
    } finally {
      await db.close();
    }
  });
});
