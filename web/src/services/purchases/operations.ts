// The operation entries of purchases.
import { requirePermission } from "../../core/base";
import type { OperationSet } from "../../core/ops/types";
import { createPurchase, deletePurchase, getPurchase, listPurchases, updatePurchase } from "./purchases";

export const purchasesOperations: OperationSet = {
  listPurchases: (ctx, arg) => {
    requirePermission(ctx.actor, "purchases");
    return listPurchases(ctx.q, (arg ?? {}) as { from?: unknown; to?: unknown });
  },
  getPurchase: (ctx, arg) => {
    requirePermission(ctx.actor, "purchases");
    return getPurchase(ctx.q, arg);
  },
  createPurchase: (ctx, arg) => createPurchase(ctx, arg),
  updatePurchase: (ctx, arg) => updatePurchase(ctx, arg),
  deletePurchase: (ctx, arg) => deletePurchase(ctx, arg),
};
