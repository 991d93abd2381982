// The rows the catalogue screens show, as the core answers them.
import type { OpResult } from "../../api";
import { shownName } from "../../i18n/names";

export type Product = OpResult<"listProducts">[number];
export type Category = OpResult<"listCategories">[number];
export type Movement = OpResult<"stockHistory">[number];

/** A category's name in the interface language (the spreadsheets' rule too). */
export function categoryName(c: Category, lang: string): string {
  return shownName(c, lang, true);
}
