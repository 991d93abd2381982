import { expect, it } from "vitest";
import { timeOfDay } from "./time_label";

it.each([
  ["2025-03-01T10:05:00.000Z", "14:05"],
  ["2025-03-01T20:30:00.000Z", "00:30"],
])("labels a parked cart in shop time (UTC+4), whatever the PC's time zone: %s", (at, time) => {
  expect(timeOfDay(new Date(at))).toBe(time);
});
