// The rows the catalogue screens show, as the core answers them.

export interface Product {
  id: number;
  sku: string;
  barcode: string | null;
  name: string;
  name_ar: string | null;
  category_id: number | null;
  unit: string;
  price_sell: number;
  price_cost: number;
  vat_rate: number;
  stock_qty: number;
  low_stock_threshold: number;
  warranty_months: number;
  image: string | null;
  active: number;
}

export interface Category {
  id: number;
  name: string;
  name_ar: string | null;
}

export interface Movement {
  id: number;
  delta: number;
  reason: string;
  ref_type: string | null;
  ref_id: number | null;
  username: string | null;
  created_at: string;
}

/** The Arabic name when there is one, else the name. */
export function displayName(p: { name: string; name_ar: string | null }): string {
  return p.name_ar && p.name_ar.trim() !== "" ? p.name_ar : p.name;
}

/** A category's name in the interface language. */
export function categoryName(c: Category, lang: string): string {
  return lang === "ar" && c.name_ar ? c.name_ar : c.name;
}
