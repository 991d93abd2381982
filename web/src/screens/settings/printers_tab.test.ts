import { expect, it } from "vitest";
import { printerOptions } from "./printers_tab";

it.each([
  [["Epson", "HP"], "", ["Epson", "HP"]],
  [["Epson", "HP"], "HP", ["Epson", "HP"]],
  // chosen earlier, now unplugged: still offered, so the choice is not lost silently
  [["Epson"], "Receipt-58", ["Epson", "Receipt-58"]],
  [[], "Receipt-58", ["Receipt-58"]],
])("printers %j with %j chosen offer %j", (reported, chosen, offered) => {
  expect(printerOptions(reported, chosen)).toEqual(offered);
});
