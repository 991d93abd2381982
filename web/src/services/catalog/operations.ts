// The catalogue's entries in the operation table: permission first, then the
// table limits, then the service function (which validates, then works).
import type { OperationSet } from "../../core/ops";
import { argFields, clampLimit } from "../../core/ops";
import { requirePermission } from "../../core/base";
import { businessDay } from "../../core/units";
import { getSettings } from "../settings";
import { listCategories, saveCategory } from "./categories";
import { expiringBatches } from "./expiry";
import { importProducts } from "./import_products";
import { findByCode, listProducts, lowStockOf, productsByIds, stockHistory } from "./product_queries";
import { createProduct, setProductActive, updateProduct } from "./products";
import { adjustStock, setCountedStock } from "./stock_adjust";

export const catalogOperations: OperationSet = {
  listProducts: (ctx, arg) => {
    const filter = argFields(arg);
    return listProducts(ctx.q, {
      ...filter,
      limit: clampLimit(filter.limit, 1000),
      offset: clampLimit(filter.offset, 1000000000),
    });
  },
  findByCode: (ctx, arg) => findByCode(ctx.q, arg),
  productsByIds: (ctx, arg) => productsByIds(ctx.q, arg),
  listCategories: (ctx) => listCategories(ctx.q),
  stockHistory: (ctx, arg) => {
    requirePermission(ctx.actor, "products.edit");
    return stockHistory(ctx.q, arg);
  },
  createProduct: (ctx, arg) => {
    requirePermission(ctx.actor, "products.edit");
    return createProduct(ctx, arg);
  },
  updateProduct: (ctx, arg) => {
    requirePermission(ctx.actor, "products.edit");
    return updateProduct(ctx, arg);
  },
  setProductActive: async (ctx, arg) => {
    requirePermission(ctx.actor, "products.edit");
    await setProductActive(ctx, arg);
  },
  setCountedStock: async (ctx, arg) => {
    requirePermission(ctx.actor, "stock.adjust");
    const { id, counted } = argFields(arg);
    await setCountedStock(ctx, { id, counted });
  },
  adjustStock: async (ctx, arg) => {
    requirePermission(ctx.actor, "stock.adjust");
    const { productId, delta, reason, note } = argFields(arg);
    await adjustStock(ctx, { productId, delta, reason, note });
  },
  saveCategory: (ctx, arg) => {
    requirePermission(ctx.actor, "products.edit");
    return saveCategory(ctx, arg);
  },
  importProducts: (ctx, arg) => {
    requirePermission(ctx.actor, "products.edit");
    return importProducts(ctx, arg);
  },
  expiringCount: async (ctx) => {
    const settings = await getSettings(ctx.q);
    const days = Number(settings.expiry_alert_days ?? 30);
    return (await expiringBatches(ctx.q, businessDay(ctx.clock()), days)).length;
  },
  lowStockOf: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    return lowStockOf(ctx.q, arg);
  },
};
