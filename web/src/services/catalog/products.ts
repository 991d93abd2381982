// Products: create, change, (de)activate. Products are never deleted.
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { AppError, writeAudit } from "../../core/base";
import { timestamp } from "../../core/units";
import { nextSequence } from "../sales/sequences";
import { PRODUCT_FIELDS, readProductInput, type ProductFields } from "./product_input";
import { recordStockMovement } from "./stock_movements";

export interface ProductRow extends ProductFields {
  id: number;
  stock_qty: number;
  active: number;
  created_at: string;
  updated_at: string;
}

export async function getProduct(q: Query, id: unknown): Promise<ProductRow | undefined> {
  if (!Number.isSafeInteger(id)) return undefined;
  return q.get<ProductRow>("SELECT * FROM products WHERE id = ?", [id as number]);
}

/** Fails with "sku_taken", "barcode_taken" or "scale_code_taken" when another product holds the code. */
async function ensureCodesFree(q: Query, { sku, barcode, scale_code }: ProductFields, exceptId: number | null) {
  const other = exceptId ?? -1;
  if (await q.get("SELECT 1 FROM products WHERE sku = ? AND id <> ?", [sku, other])) {
    throw new AppError("sku_taken");
  }
  if (barcode !== null && (await q.get("SELECT 1 FROM products WHERE barcode = ? AND id <> ?", [barcode, other]))) {
    throw new AppError("barcode_taken");
  }
  if (scale_code !== null && (await q.get("SELECT 1 FROM products WHERE scale_code = ? AND id <> ?", [scale_code, other]))) {
    throw new AppError("scale_code_taken");
  }
}

/** The next automatic SKU, skipping numbers a typed SKU already holds. */
async function freeAutomaticSku(q: Query): Promise<string> {
  for (;;) {
    const sku = "P" + String(await nextSequence(q, "sku")).padStart(6, "0");
    if (!(await q.get("SELECT 1 FROM products WHERE sku = ?", [sku]))) return sku;
  }
}

export async function createProduct(ctx: OpContext, raw: unknown): Promise<ProductRow> {
  const { q, actor } = ctx;
  const { fields, openingQty, rawName } = readProductInput(raw, "create");
  const record = fields as ProductFields;
  if (record.sku === "") record.sku = await freeAutomaticSku(q);
  await ensureCodesFree(q, record, null);
  const now = timestamp(ctx.clock());
  const columns = [...PRODUCT_FIELDS, "created_at", "updated_at"];
  const { lastId } = await q.run(
    `INSERT INTO products (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    [...PRODUCT_FIELDS.map((key) => record[key]), now, now],
  );
  await writeAudit(q, actor.id, "create", "product", lastId, {
    sku: record.sku,
    name: rawName,
    price_sell: record.price_sell,
  });
  if (openingQty !== 0) {
    await recordStockMovement(q, { productId: lastId, delta: openingQty, reason: "opening", userId: actor.id, at: now });
  }
  return (await getProduct(q, lastId))!;
}

const photoMark = (image: string) => (image === "" ? "" : "photo");

export async function updateProduct(ctx: OpContext, arg: unknown): Promise<ProductRow> {
  const { q, actor } = ctx;
  const { id, patch } = (typeof arg === "object" && arg !== null ? arg : {}) as { id?: unknown; patch?: unknown };
  const { fields } = readProductInput(patch, "patch");
  const old = await getProduct(q, id);
  if (!old) throw new AppError("not_found");

  const next: ProductFields = { ...old };
  for (const key of PRODUCT_FIELDS) {
    const value = fields[key];
    if (value === undefined) continue;
    if (key === "sku" && value === "") continue;
    (next as unknown as Record<string, unknown>)[key] = value;
  }
  await ensureCodesFree(q, next, old.id);

  const diff: Record<string, [unknown, unknown]> = {};
  for (const key of PRODUCT_FIELDS) {
    if (old[key] === next[key]) continue;
    diff[key] = key === "image" ? [photoMark(old.image), photoMark(next.image)] : [old[key], next[key]];
  }
  if (Object.keys(diff).length === 0) return old;

  await q.run(
    `UPDATE products SET ${PRODUCT_FIELDS.map((key) => `${key} = ?`).join(", ")}, updated_at = ? WHERE id = ?`,
    [...PRODUCT_FIELDS.map((key) => next[key]), timestamp(ctx.clock()), old.id],
  );
  await writeAudit(q, actor.id, "update", "product", old.id, diff);
  return (await getProduct(q, old.id))!;
}

export async function setProductActive(ctx: OpContext, arg: unknown): Promise<void> {
  const { q, actor } = ctx;
  const { id, active } = (typeof arg === "object" && arg !== null ? arg : {}) as { id?: unknown; active?: unknown };
  const old = await getProduct(q, id);
  if (!old) throw new AppError("not_found");
  const flag = active ? 1 : 0;
  await q.run("UPDATE products SET active = ? WHERE id = ?", [flag, old.id]);
  await writeAudit(q, actor.id, flag ? "update" : "delete", "product", old.id, { active: [old.active, flag] });
}
