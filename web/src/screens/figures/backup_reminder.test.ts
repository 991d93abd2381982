import { describe, expect, it } from "vitest";
import { barPercent, needsBackupReminder } from "./backup_reminder";

describe("backup reminder", () => {
  const now = new Date("2025-03-15T08:00:00.000Z");
  const days = (n: number) => new Date(now.getTime() - n * 86_400_000).toISOString();

  it.each([
    ["manager on the main station, never backed up", true, true, undefined, true],
    ["manager, backup 8 days ago", true, true, days(8), true],
    ["manager, backup exactly 7 days ago", true, true, days(7), false],
    ["manager, backup yesterday", true, true, days(1), false],
    ["manager, unreadable marker", true, true, "not a time", true],
    ["cashier (no backup right)", true, false, undefined, false],
    ["manager on a LAN device", false, true, undefined, false],
  ])("%s", (_name, main, may, last, expected) => {
    expect(needsBackupReminder(main, may, now, last)).toBe(expected);
  });
});

describe("last-7-days bars", () => {
  it.each([
    [0, 5000, 2],
    [2500, 5000, 50],
    [5000, 5000, 100],
    [50, 5000, 2],
    [-300, 5000, 2],
    [0, 0, 2],
  ])("net %i of largest %i draws %d%%", (net, largest, percent) => {
    expect(barPercent(net, largest)).toBe(percent);
  });
});
