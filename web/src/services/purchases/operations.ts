// The operation entries of purchases.
import type { OperationSet } from "../../core/ops/types";
import { createPurchase, deletePurchase, getPurchase, listPurchases, updatePurchase } from "./purchases";

export const purchasesOperations = {
  listPurchases: (ctx, arg) => listPurchases(ctx.q, (arg ?? {}) as { from?: unknown; to?: unknown }),
  getPurchase: (ctx, arg) => getPurchase(ctx.q, arg),
  createPurchase: (ctx, arg) => createPurchase(ctx, arg),
  updatePurchase: (ctx, arg) => updatePurchase(ctx, arg),
  deletePurchase: (ctx, arg) => deletePurchase(ctx, arg),
} satisfies OperationSet;
