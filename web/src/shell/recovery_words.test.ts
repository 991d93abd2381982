// The recovery screen's words for what the host and the database engine report.
import { describe, expect, it } from "vitest";
import { startFailure } from "./recovery_screen";

describe("the start failure in words", () => {
  it.each([
    ["the host's sealed file refused", "db_load: database file is damaged or belongs to another Windows user", "foreign"],
    ["the engine's damaged file", "file is not a database", "damaged"],
    ["the engine's malformed image", "database disk image is malformed", "damaged"],
    ["a disk error", "db_load: io: Input/output error (os error 5)", "unreadable"],
    ["no memory left", "RangeError: Array buffer allocation failed", "memory"],
    ["anything else", "TypeError: x is undefined", "failed"],
  ] as const)("%s", (_, message, kind) => {
    expect(startFailure(message)).toBe(kind);
  });
});
