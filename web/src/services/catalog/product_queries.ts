// Reading the catalogue: lists, code look-up, low-stock checks, stock history.
import { LOW_STOCK } from "../../core/db";
import type { Query, SqlValue } from "../../core/db";
import { AppError } from "../../core/base";
import type { ProductRow } from "./products";
import { readyIndex } from "./product_index";
import type { StockValueRow } from "./product_index";
import { codeEqualsSql, containsSql, foldDigits } from "./search_fold";

export { escapeLike } from "./search_fold";

export interface ProductFilter {
  search?: unknown;
  categoryId?: unknown;
  unit?: unknown;
  lowOnly?: unknown;
  includeInactive?: unknown;
  /** Already clamped by the operation; absent means the default. */
  limit?: number;
  offset?: number;
}

export const DEFAULT_PRODUCT_LIMIT = 200;

/** The longest search text a list takes; a longer one finds nothing (and never reaches LIKE). */
export const MAX_SEARCH_CHARS = 200;

/** A list's search text, trimmed; null when it is too long to search for. */
export function searchText(value: unknown): string | null {
  const text = typeof value === "string" ? value.trim() : "";
  return text.length > MAX_SEARCH_CHARS ? null : text;
}


export async function listProducts(q: Query, filter: ProductFilter = {}): Promise<ProductRow[]> {
  const search = searchText(filter.search);
  if (search === null) return [];
  // The in-memory index answers every list but the low-stock one (stock moves with every sale).
  const index = filter.lowOnly ? undefined : readyIndex(q);
  if (index) {
    const category = filter.categoryId;
    if (category !== undefined && category !== null && !Number.isSafeInteger(category)) return [];
    await index.sync(q);
    const code = foldDigits(search);
    const codeMatches = new Set(
      search === ""
        ? []
        : (
            await q.all<{ id: number }>("SELECT id FROM products WHERE sku IN (?1, ?2) OR barcode IN (?1, ?2)", [search, code])
          ).map((r) => r.id),
    );
    const ids = index.search({
      search,
      categoryId: category === undefined || category === null ? undefined : (category as number),
      unit: typeof filter.unit === "string" ? filter.unit : undefined,
      includeInactive: Boolean(filter.includeInactive),
      limit: filter.limit ?? DEFAULT_PRODUCT_LIMIT,
      offset: filter.offset ?? 0,
      codeMatches,
    });
    if (ids.length === 0) return [];
    const rows = await q.all<ProductRow>("SELECT * FROM products WHERE id IN (SELECT value FROM json_each(?))", [JSON.stringify(ids)]);
    const byId = new Map(rows.map((row) => [row.id, row]));
    return ids.map((id) => byId.get(id)!);
  }
  return listProductsByQuery(q, filter, search);
}

/**
 * The list as one SQL query: the reference for the index, and the answer for
 * the low-stock and expiring lists and until the index is built, with the
 * same folds; `onlyIds` narrows it to the products the caller picked.
 */
export async function listProductsByQuery(q: Query, filter: ProductFilter, search: string, onlyIds?: readonly number[]): Promise<ProductRow[]> {
  const where: string[] = [];
  const params: SqlValue[] = [];
  if (onlyIds) {
    where.push("id IN (SELECT value FROM json_each(?))");
    params.push(JSON.stringify(onlyIds));
  }
  if (!filter.includeInactive) where.push("active = 1");
  if (filter.categoryId !== undefined && filter.categoryId !== null) {
    where.push("category_id = ?");
    params.push(Number.isSafeInteger(filter.categoryId) ? (filter.categoryId as number) : null);
  }
  if (typeof filter.unit === "string") {
    where.push("unit = ?");
    params.push(filter.unit);
  }
  if (filter.lowOnly) where.push(LOW_STOCK);
  if (search !== "") {
    const names = containsSql(["name", "name_ar"], search);
    const codes = codeEqualsSql(["sku", "barcode"], search);
    where.push(`(${names.sql} OR ${codes.sql})`);
    params.push(...names.params, ...codes.params);
  }
  params.push(filter.limit ?? DEFAULT_PRODUCT_LIMIT, filter.offset ?? 0);
  return q.all<ProductRow>(
    `SELECT * FROM products ${where.length ? "WHERE " + where.join(" AND ") : ""} ORDER BY name LIMIT ? OFFSET ?`,
    params,
  );
}

/** The till's scanned or typed code: an active product's barcode, else its SKU in any letter case. */
export async function findByCode(q: Query, code: unknown): Promise<ProductRow | null> {
  const text = typeof code === "string" ? code.trim() : "";
  if (text === "") return null;
  const byBarcode = await q.get<ProductRow>("SELECT * FROM products WHERE barcode = ? AND active = 1", [text]);
  if (byBarcode) return byBarcode;
  // The exact and the ASCII upper-case SKU (what NOCASE folds) use its unique index; only a miss needs the case-blind scan.
  const bySku =
    (await q.get<ProductRow>("SELECT * FROM products WHERE sku = ? AND active = 1", [text])) ??
    (await q.get<ProductRow>("SELECT * FROM products WHERE sku = ? AND active = 1", [text.replace(/[a-z]/g, (c) => c.toUpperCase())])) ??
    (await q.get<ProductRow>("SELECT * FROM products WHERE sku = ? COLLATE NOCASE AND active = 1 ORDER BY id", [text]));
  return bySku ?? null;
}

/** The stock value report's rows from the catalogue in memory, or undefined until it is built. */
export async function indexedStockValue(q: Query): Promise<StockValueRow[] | undefined> {
  const index = readyIndex(q);
  if (!index) return undefined;
  await index.sync(q);
  return index.stockValue();
}

export function lowStockProducts(q: Query): Promise<ProductRow[]> {
  return listProducts(q, { lowOnly: true, limit: 1000 });
}

export const MAX_LOW_STOCK_IDS = 500;

/** Names of the listed products that are at or below their threshold. */
export async function lowStockOf(q: Query, ids: unknown): Promise<{ name: string }[]> {
  if (!Array.isArray(ids) || ids.length > MAX_LOW_STOCK_IDS || !ids.every((id) => Number.isSafeInteger(id))) {
    throw new AppError("invalid");
  }
  if (ids.length === 0) return [];
  return q.all<{ name: string }>(
    "SELECT CASE WHEN name_ar IS NOT NULL AND name_ar <> '' THEN name_ar ELSE name END AS name FROM products " +
      `WHERE id IN (${ids.map(() => "?").join(", ")}) AND ${LOW_STOCK} ORDER BY id`,
    ids as number[],
  );
}

/** The listed products as they are now, inactive ones included (the till re-reads a cart's prices). */
export async function productsByIds(q: Query, ids: unknown): Promise<ProductRow[]> {
  if (!Array.isArray(ids) || ids.length > MAX_LOW_STOCK_IDS || !ids.every((id) => Number.isSafeInteger(id))) {
    throw new AppError("invalid");
  }
  if (ids.length === 0) return [];
  return q.all<ProductRow>(`SELECT * FROM products WHERE id IN (${ids.map(() => "?").join(", ")}) ORDER BY id`, ids as number[]);
}

export interface MovementRow {
  id: number;
  delta: number;
  reason: string;
  ref_type: string | null;
  ref_id: number | null;
  username: string | null;
  display_name: string | null;
  created_at: string;
}

export function stockHistory(q: Query, productId: unknown): Promise<MovementRow[]> {
  return q.all<MovementRow>(
    "SELECT m.id, m.delta, m.reason, m.ref_type, m.ref_id, u.username, u.display_name, m.created_at " +
      "FROM stock_movements m LEFT JOIN users u ON u.id = m.user_id " +
      "WHERE m.product_id = ? ORDER BY m.id DESC LIMIT 200",
    [Number.isSafeInteger(productId) ? (productId as number) : null],
  );
}
