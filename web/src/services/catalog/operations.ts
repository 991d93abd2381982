// The catalogue's entries in the operation table: the table limits, then the
// service function (which validates, then works). Dispatch checks the permission.
import type { OperationSet } from "../../core/ops";
import { argFields, clampLimit } from "../../core/ops";
import { businessDay } from "../../core/units";
import { getSettings } from "../settings";
import { listCategories, saveCategory } from "./categories";
import { expiringBatches } from "./expiry";
import { importProducts } from "./import_products";
import { findByCode, listProducts, lowStockOf, productsByIds, stockHistory } from "./product_queries";
import { createProduct, setProductActive, updateProduct } from "./products";
import { adjustStock, setCountedStock } from "./stock_adjust";
import { makeBarcode } from "./instore_codes";
import { readCode } from "./scale_codes";

export const catalogOperations = {
  listProducts: (ctx, arg) => {
    const filter = argFields(arg);
    return listProducts(ctx.q, {
      ...filter,
      limit: clampLimit(filter.limit, 1000),
      offset: clampLimit(filter.offset, 1000000000),
    });
  },
  findByCode: (ctx, arg) => findByCode(ctx.q, arg),
  readCode: (ctx, arg) => readCode(ctx.q, arg),
  makeBarcode: (ctx, arg) => makeBarcode(ctx, arg),
  productsByIds: (ctx, arg) => productsByIds(ctx.q, arg),
  listCategories: (ctx) => listCategories(ctx.q),
  stockHistory: (ctx, arg) => stockHistory(ctx.q, arg),
  createProduct: (ctx, arg) => createProduct(ctx, arg),
  updateProduct: (ctx, arg) => updateProduct(ctx, arg),
  setProductActive: async (ctx, arg) => {
    await setProductActive(ctx, arg);
  },
  setCountedStock: async (ctx, arg) => {
    const { id, counted } = argFields(arg);
    await setCountedStock(ctx, { id, counted });
  },
  adjustStock: async (ctx, arg) => {
    const { productId, delta, reason, note } = argFields(arg);
    await adjustStock(ctx, { productId, delta, reason, note });
  },
  saveCategory: (ctx, arg) => saveCategory(ctx, arg),
  importProducts: (ctx, arg) => importProducts(ctx, arg),
  expiringCount: async (ctx) => {
    const settings = await getSettings(ctx.q);
    const days = Number(settings.expiry_alert_days ?? 30);
    return (await expiringBatches(ctx.q, businessDay(ctx.clock()), days)).length;
  },
  lowStockOf: (ctx, arg) => lowStockOf(ctx.q, arg),
} satisfies OperationSet;
