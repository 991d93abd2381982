// Which name a screen shows, under each choice of the shop, for products
// (both names), shop names, and sale lines stored before English names were kept.
import { describe, expect, it } from "vitest";
import { otherName, shownName, storedNames } from "./names";

const milk = { name: "Milk", name_ar: "حليب" };
const onlyArabic = { name: "حليب", name_ar: "حليب" }; // no English entered: the name repeats the Arabic one
const onlyEnglish = { name: "Milk", name_ar: null };
const newLine = { name: "حليب", name_en: "Milk" };
const oldLine = { name: "حليب", name_en: null };

describe("names shown", () => {
  it.each([
    // thing, interface, names in the interface's language, shown
    ["both names", "ar", false, milk, "حليب"],
    ["both names", "en", false, milk, "حليب"],
    ["both names", "ar", true, milk, "حليب"],
    ["both names", "en", true, milk, "Milk"],
    ["only an Arabic name", "en", true, onlyArabic, "حليب"],
    ["only an English name", "ar", false, onlyEnglish, "Milk"],
    ["only an English name", "en", true, onlyEnglish, "Milk"],
    ["an empty Arabic shop name", "ar", false, { name: "Corner Shop", name_ar: "  " }, "Corner Shop"],
    ["no name at all", "en", true, { name: "", name_ar: "" }, ""],
    ["a new sale line", "en", false, storedNames(newLine), "حليب"],
    ["a new sale line", "en", true, storedNames(newLine), "Milk"],
    ["a sale line stored before", "en", true, storedNames(oldLine), "حليب"],
    ["a sale line stored before", "ar", true, storedNames(oldLine), "حليب"],
  ] as const)("%s, in %s, by language %s: %s", (_, lang, byLanguage, names, shown) => {
    expect(shownName(names, lang, byLanguage)).toBe(shown);
  });
});

describe("the second name under the one shown", () => {
  it.each([
    ["the Arabic name under the English one", milk, "Milk", "حليب"],
    ["the English name under the Arabic one", milk, "حليب", "Milk"],
    ["nothing when the name repeats the Arabic one", onlyArabic, "حليب", ""],
    ["nothing when there is no Arabic name", onlyEnglish, "Milk", ""],
  ] as const)("%s", (_, names, shown, other) => {
    expect(otherName(names, shown)).toBe(other);
  });
});
