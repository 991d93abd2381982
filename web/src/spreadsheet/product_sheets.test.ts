import { expect, it } from "vitest";
import { datedFileName } from "./product_sheets";

it.each([
  ["2025-03-01T10:05:00.000Z", "products-2025-03-01.xlsx"],
  ["2025-03-01T20:30:00.000Z", "products-2025-03-02.xlsx"],
])("names a saved file by the shop's business day: %s", (at, file) => {
  expect(datedFileName("products", new Date(at))).toBe(file);
});
