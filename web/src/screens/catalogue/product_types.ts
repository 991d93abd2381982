// The rows the catalogue screens show, as the core answers them.
import type { OpResult } from "../../api";

export type Product = OpResult<"listProducts">[number];
export type Category = OpResult<"listCategories">[number];
export type Movement = OpResult<"stockHistory">[number];

/** The Arabic name when there is one, else the name. */
export function displayName(p: { name: string; name_ar: string | null }): string {
  return p.name_ar && p.name_ar.trim() !== "" ? p.name_ar : p.name;
}

/** A category's name in the interface language. */
export function categoryName(c: Category, lang: string): string {
  return lang === "ar" && c.name_ar ? c.name_ar : c.name;
}
