import { describe, expect, it } from "vitest";
import { hasPermission } from "../../core/base";
import { groupFingerprint, shownTabs, startTab, vatTextToBp } from "./settings_tabs";

const as = (role: string) => (p: string) => hasPermission(role, p);

describe("settings tabs", () => {
  it.each([
    ["manager", true, true, ["shop", "printers", "barcodes", "users", "devices", "backup", "mail", "audit"]],
    ["manager", true, false, ["shop", "printers", "barcodes", "users", "backup", "audit"]],
    ["manager", false, false, ["shop", "printers", "barcodes", "users", "audit"]],
    ["cashier", true, true, []],
  ] as const)("%s, local database %s, host %s", (role, localDatabase, inHost, tabs) => {
    expect(shownTabs({ can: as(role), localDatabase, inHost })).toEqual(tabs);
  });

  it.each([
    [["shop", "printers", "backup"], "backup", "backup"],
    [["shop", "printers"], "backup", "shop"],
    [["shop", "printers"], undefined, "shop"],
    [[], "audit", "users"],
  ] as const)("tabs %j with the hint %s open on %s", (shown, hint, tab) => {
    expect(startTab(shown, hint)).toBe(tab);
  });
});

describe("default VAT text", () => {
  it.each([
    ["5,5", 550],
    ["5.5", 550],
    [" 5 ", 500],
    ["0", 0],
    ["12.345", 1235],
    ["abc", -1],
    ["", -1],
    ["5%", -1],
    ["-5", -1],
    ["1e2", -1],
  ])("%j → %i", (text, bp) => {
    expect(vatTextToBp(text)).toBe(bp);
  });
});

it("a fingerprint of 16 characters shows as four groups of four", () => {
  expect(groupFingerprint("A1B2C3D4E5F6A7B8")).toBe("A1B2 C3D4 E5F6 A7B8");
});
