import { describe, expect, it } from "vitest";
import { makeCollator, sortRows, type SortValue } from "./sorting";

const sorted = (values: SortValue[], dir: "asc" | "desc" = "asc", lang: "ar" | "en" = "en") =>
  sortRows(values, (v) => v, dir, makeCollator(lang));

describe("table sorting", () => {
  it.each<[string, SortValue[], SortValue[]]>([
    ["digit runs as numbers", ["item 10", "item 9", "item 100", "item 1"], ["item 1", "item 9", "item 10", "item 100"]],
    ["invoice numbers", ["INV-20250301-000010", "INV-20250301-000002"], ["INV-20250301-000002", "INV-20250301-000010"]],
    ["numbers numerically", [10, 9, -1, 100], [-1, 9, 10, 100]],
    ["empty values last", [null, "b", "", "a"], ["a", "b", null, ""]],
  ])("%s", (_, input, expected) => {
    expect(sorted(input)).toEqual(expected);
  });

  it("ignores case and accents, keeping equal rows in their order", () => {
    expect(sorted(["b", "apple", "Banana", "Apple", "a"])).toEqual(["a", "apple", "Apple", "b", "Banana"]);
    expect(sorted(["Résumé", "rest", "resume"])).toEqual(["rest", "Résumé", "resume"]);
    expect(sorted(["resume", "rest", "Résumé"], "desc")).toEqual(["resume", "Résumé", "rest"]);
  });

  it("sorts Arabic names with digit runs, and descending keeps empties last", () => {
    expect(sorted(["صنف ١٠", "صنف 2", "صنف 10", "أرز", "تمر"], "asc", "ar").slice(0, 2)).toEqual(["أرز", "تمر"]);
    expect(sorted(["شاي 2", "شاي 10", "شاي 1"], "asc", "ar")).toEqual(["شاي 1", "شاي 2", "شاي 10"]);
    expect(sorted([3, null, 1, 2], "desc")).toEqual([3, 2, 1, null]);
  });
});
