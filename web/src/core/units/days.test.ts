import { describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  businessDay,
  dayBounds,
  daysBetween,
  formatDate,
  formatDateTime,
  isValidDay,
  rangeBounds,
  timestamp,
} from "./days";

describe("timestamps and business days", () => {
  it("writes timestamps in the 24-character UTC shape", () => {
    expect(timestamp(new Date(Date.UTC(2025, 2, 1, 5, 6, 7, 8)))).toBe("2025-03-01T05:06:07.008Z");
  });

  it.each([
    ["2025-03-01T19:59:59.999Z", "2025-03-01"],
    ["2025-03-01T20:00:00.000Z", "2025-03-02"],
    ["2025-02-28T20:00:00.000Z", "2025-03-01"],
    ["2024-12-31T20:00:00.000Z", "2025-01-01"],
    ["2024-02-28T20:30:00.000Z", "2024-02-29"],
  ])("businessDay(%s) = %s", (ts, day) => {
    expect(businessDay(new Date(ts))).toBe(day);
  });

  it("bounds a day from 20:00Z the day before, half open", () => {
    expect(dayBounds("2025-03-01")).toEqual(["2025-02-28T20:00:00.000Z", "2025-03-01T20:00:00.000Z"]);
    expect(dayBounds("2025-01-01")).toEqual(["2024-12-31T20:00:00.000Z", "2025-01-01T20:00:00.000Z"]);
    // every instant of the day falls inside its own bounds
    const [start, end] = dayBounds("2025-03-01");
    for (const ts of ["2025-02-28T20:00:00.000Z", "2025-03-01T19:59:59.999Z"]) {
      expect(ts >= start && ts < end).toBe(true);
      expect(businessDay(new Date(ts))).toBe("2025-03-01");
    }
    expect(rangeBounds({ fromDay: "2025-03-01", toDay: "2025-03-31" })).toEqual([
      "2025-02-28T20:00:00.000Z",
      "2025-03-31T20:00:00.000Z",
    ]);
    expect(() => dayBounds("2025-02-30")).toThrow();
  });

  it.each([
    ["2024-02-29", true], ["2025-02-28", true], ["2000-02-29", true], ["0001-01-01", true],
    ["2025-02-29", false], ["2025-02-30", false], ["1900-02-29", false], ["2025-13-01", false],
    ["2025-00-10", false], ["2025-1-01", false], ["25-01-01", false], ["2025-01-01T00:00", false],
    [" 2025-01-01", false], ["", false], [20250101, false], [null, false],
  ])("isValidDay(%j) = %s", (text, ok) => {
    expect(isValidDay(text)).toBe(ok);
  });

  it.each([
    ["2025-01-01", -1, "2024-12-31"],
    ["2024-02-28", 1, "2024-02-29"],
    ["2025-03-30", 2, "2025-04-01"],
    ["2025-03-01", -365, "2024-03-01"],
    ["2025-03-01", 0, "2025-03-01"],
  ])("addDays(%s, %s) = %s", (day, n, expected) => {
    expect(addDays(day, n)).toBe(expected);
  });

  it.each([
    ["2025-03-10", "2025-03-01", 9],
    ["2025-03-01", "2025-03-10", -9],
    ["2025-01-01", "2024-01-01", 366],
    ["2025-03-01", "2025-03-01", 0],
  ])("daysBetween(%s, %s) = %s", (a, b, expected) => {
    expect(daysBetween(a, b)).toBe(expected);
  });

  it.each([
    ["2025-01-31", 1, "2025-02-28"],
    ["2024-01-31", 1, "2024-02-29"],
    ["2025-03-15", 12, "2026-03-15"],
    ["2025-03-31", -1, "2025-02-28"],
    ["2025-01-15", -1, "2024-12-15"],
    ["2025-05-31", 1, "2025-06-30"],
    ["2024-02-29", 12, "2025-02-28"],
    ["2025-12-31", 2, "2026-02-28"],
    ["2025-08-31", 600, "2075-08-31"],
  ])("addMonths(%s, %s) = %s", (day, n, expected) => {
    expect(addMonths(day, n)).toBe(expected);
  });
});

describe("shown dates", () => {
  it.each([
    ["2025-03-01T19:59:00.000Z", "2025-03-01 23:59"],
    ["2025-03-01T20:00:00.000Z", "2025-03-02 00:00"],
    ["2025-06-15T08:05:00.000Z", "2025-06-15 12:05"],
  ])("formatDateTime(%s) = %s", (ts, expected) => {
    expect(formatDateTime(ts)).toBe(expected);
  });

  it("shows dates with Latin digits and Gregorian months in both languages", () => {
    expect(formatDate("2025-03-01", "en")).toBe("1 Mar 2025");
    const ar = formatDate("2025-03-01", "ar");
    expect(ar).toMatch(/^1 \S+ 2025$/);
    expect(ar).toContain("مارس");
    expect(ar).not.toMatch(/[\u0660-\u0669]/);
    // a timestamp late in the UTC evening is already the next day in Muscat
    expect(formatDate("2025-03-01T20:30:00.000Z", "en")).toBe("2 Mar 2025");
    // a bare day never slips to a neighbour
    expect(formatDate("2025-12-31", "en")).toBe("31 Dec 2025");
  });

  it("shows unreadable input as given instead of failing", () => {
    expect(formatDateTime("garbage")).toBe("garbage");
    expect(formatDate("garbage", "ar")).toBe("garbage");
  });
});
