import { describe, expect, it } from "vitest";
import { presetRange, withEnd } from "./day_range";

describe("day range presets", () => {
  it.each([
    ["this_month", "2025-03-15", "2025-03-01", "2025-03-15"],
    ["this_month", "2025-03-01", "2025-03-01", "2025-03-01"],
    ["this_week", "2025-03-03", "2025-02-25", "2025-03-03"],
    ["this_week", "2024-03-03", "2024-02-26", "2024-03-03"],
    ["yesterday", "2025-03-01", "2025-02-28", "2025-02-28"],
    ["yesterday", "2024-03-01", "2024-02-29", "2024-02-29"],
    ["today", "2025-12-31", "2025-12-31", "2025-12-31"],
    ["this_month", "2026-01-01", "2026-01-01", "2026-01-01"],
  ] as const)("%s on %s is %s to %s", (preset, today, fromDay, toDay) => {
    expect(presetRange(preset, today)).toEqual({ fromDay, toDay });
  });

  it("custom keeps the current range", () => {
    const current = { fromDay: "2025-01-02", toDay: "2025-01-09" };
    expect(presetRange("custom", "2025-03-15", current)).toEqual(current);
  });
});

describe("custom range ends", () => {
  const range = { fromDay: "2025-03-01", toDay: "2025-03-10" };

  it.each([
    ["from", "2025-03-05", { fromDay: "2025-03-05", toDay: "2025-03-10" }],
    ["to", "2025-03-20", { fromDay: "2025-03-01", toDay: "2025-03-20" }],
    // from 10 March, to 5 March become 5 to 10 March
    ["to", "2025-02-20", { fromDay: "2025-02-20", toDay: "2025-03-01" }],
    ["from", "2025-03-12", { fromDay: "2025-03-10", toDay: "2025-03-12" }],
    ["from", "", range],
  ] as const)("%s set to %s", (end, day, expected) => {
    expect(withEnd(range, end, day)).toEqual(expected);
  });

  it("entering from 10 March then to 5 March gives 5 to 10 March", () => {
    const a = withEnd({ fromDay: "2025-03-01", toDay: "2025-03-31" }, "from", "2025-03-10");
    expect(withEnd(a, "to", "2025-03-05")).toEqual({ fromDay: "2025-03-05", toDay: "2025-03-10" });
  });
});
