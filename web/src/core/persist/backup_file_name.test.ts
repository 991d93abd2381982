import { describe, expect, it } from "vitest";
import { backupFileName } from "./backup_file_name";

const at = new Date("2025-03-01T08:05:42.123Z");

describe("backupFileName", () => {
  it.each([
    ["Ali's Shop", "Ali_s_Shop-2025-03-01-08-05.qantelbak"],
    ["", "qantel-2025-03-01-08-05.qantelbak"],
    ["متجر  علي / 2", "متجر_علي_2-2025-03-01-08-05.qantelbak"],
    ["a-b_c", "a-b_c-2025-03-01-08-05.qantelbak"],
    ["Shop ½ ٣", "Shop_٣-2025-03-01-08-05.qantelbak"],
    ["x".repeat(60), `${"x".repeat(40)}-2025-03-01-08-05.qantelbak`],
  ])("%j", (shop, expected) => {
    expect(backupFileName(shop, at)).toBe(expected);
  });
});
