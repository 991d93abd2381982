import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackupCopies, COPY_DAY_CHECK_MS, type CopiesStatus } from "./backup_copies";
import type { HostBridge } from "./host_bridge";

const OK: CopiesStatus = { folder: "/media/usb", password: true, last: null, failure: null };

function fakeHost(answer: (command: string, payload: unknown) => unknown = () => OK) {
  const calls: { command: string; payload: unknown }[] = [];
  const bridge: HostBridge = {
    invoke: async (command, payload) => {
      calls.push({ command, payload });
      return answer(command, payload);
    },
  };
  return { bridge, calls };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("backup copies", () => {
  it("asks for the day-start copy at start and again only when the business day turns", async () => {
    let now = new Date("2026-12-20T10:00:00.000Z");
    const { bridge, calls } = fakeHost();
    const copies = new BackupCopies(bridge, () => now);
    copies.start();
    await vi.advanceTimersByTimeAsync(COPY_DAY_CHECK_MS * 3);
    // 20:00Z is already the next business day at UTC+4.
    now = new Date("2026-12-20T20:00:00.000Z");
    await vi.advanceTimersByTimeAsync(COPY_DAY_CHECK_MS);
    copies.stop();
    await vi.advanceTimersByTimeAsync(COPY_DAY_CHECK_MS * 2);
    expect(calls).toEqual([
      { command: "copies_make", payload: { occasion: "day_start", day: "2026-12-20" } },
      { command: "copies_make", payload: { occasion: "day_start", day: "2026-12-21" } },
    ]);
  });

  it("copies after a shift close, and every watcher hears each status, a failure included", async () => {
    const failed: CopiesStatus = { ...OK, failure: { at: "2026-12-20T10:00:00.000Z", error: "io: No space left on device", folder: "/media/usb" } };
    const { bridge, calls } = fakeHost((command) => (command === "copies_make" ? failed : OK));
    const copies = new BackupCopies(bridge, () => new Date("2026-12-20T10:00:00.000Z"));
    const heard: (CopiesStatus["failure"] | undefined)[] = [];
    copies.watch((status) => heard.push(status.failure));
    await vi.waitFor(() => expect(heard).toEqual([null]));
    copies.afterShiftClose();
    await vi.waitFor(() => expect(heard).toEqual([null, failed.failure]));
    expect(calls.map((c) => c.command)).toEqual(["copies_status", "copies_make"]);
    expect(calls[1]!.payload).toEqual({ occasion: "shift_close", day: "2026-12-20" });
    expect(copies.current).toEqual(failed);
  });

  it.each([
    ["no password flag", { folder: null, last: null, failure: null }],
    ["a last copy without its file", { ...OK, last: { at: "x", folder: "/" } }],
    ["nothing", null],
  ])("refuses a status with %s", async (_name, answer) => {
    const copies = new BackupCopies(fakeHost(() => answer).bridge);
    await expect(copies.refresh()).rejects.toThrow("copies: unexpected status");
  });
});
