import { onSessionStart } from "../../core/db";
import { startProductIndex } from "./product_index";

// Every database opened at the current schema builds its product search index.
onSessionStart(startProductIndex);

export { recordStockMovement, reverseDocumentMovements, MOVEMENT_REASONS } from "./stock_movements";
export type { StockMovement, MovementReason, MovementRefType } from "./stock_movements";
export { lowStockProducts, listProducts, findByCode, lowStockOf, stockHistory, escapeLike, searchText, MAX_SEARCH_CHARS } from "./product_queries";
export type { ProductFilter, MovementRow } from "./product_queries";
export { expiringBatches } from "./expiry";
export type { ExpiringBatch } from "./expiry";
export { createProduct, updateProduct, setProductActive, getProduct } from "./products";
export type { ProductRow } from "./products";
export type { ProductFields } from "./product_input";
export { adjustStock, setCountedStock } from "./stock_adjust";
export { listCategories, saveCategory } from "./categories";
export type { CategoryRow } from "./categories";
export { importProducts } from "./import_products";
export type { ImportResult } from "./import_products";
export { catalogOperations } from "./operations";
export { buildProductIndex } from "./product_index";
