// The catalogue's entries in the operation table: the table limits, then the
// service function (which validates, then works). Dispatch checks the permission.
import type { OperationSet } from "../../core/ops";
import { argFields, clampLimit } from "../../core/ops";
import { listCategories, saveCategory } from "./categories";
import { expiringSoon, listExpiringProducts, type ListedProduct } from "./expiry";
import { importProducts } from "./import_products";
import { findByCode, listProducts, lowStockOf, productsByIds, stockHistory } from "./product_queries";
import { createProduct, setProductActive, updateProduct } from "./products";
import { adjustStock, setCountedStock } from "./stock_adjust";
import { makeBarcode } from "./instore_codes";
import { readCode } from "./scale_codes";

export const catalogOperations = {
  listProducts: (ctx, arg): Promise<ListedProduct[]> => {
    const filter = argFields(arg);
    const clamped = { ...filter, limit: clampLimit(filter.limit, 1000), offset: clampLimit(filter.offset, 1000000000) };
    return filter.expiringOnly ? listExpiringProducts(ctx, clamped) : listProducts(ctx.q, clamped);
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
  expiringCount: async (ctx) => (await expiringSoon(ctx)).length,
  lowStockOf: (ctx, arg) => lowStockOf(ctx.q, arg),
} satisfies OperationSet;
