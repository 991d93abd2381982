// The sales entries in the operation table: permission first (with the credit
// refusal right after it), then the table limits, then the service function.
import type { OperationSet } from "../../core/ops";
import { argFields, clampLimit } from "../../core/ops";
import { AppError, requirePermission } from "../../core/base";
import { businessDay } from "../../core/units";
import { cartHasDiscount, cartPaysOnCredit, checkout, type Cart } from "./checkout";
import { holdCart, listHeld, takeHeld } from "./held_carts";
import { getInvoice, listInvoices } from "./invoices";
import { createReturn, returnable } from "./returns";
import { voidInvoice } from "./void_invoice";
import { warranties } from "./warranties";

export const salesOperations: OperationSet = {
  checkout: (ctx, arg) => {
    const cart: Cart = argFields(arg);
    requirePermission(ctx.actor, "pos.sell");
    if (cartHasDiscount(cart)) requirePermission(ctx.actor, "pos.discount");
    if (cartPaysOnCredit(cart)) throw new AppError("credit_disabled");
    return checkout(ctx, cart);
  },
  listInvoices: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    const filter = argFields(arg);
    return listInvoices(ctx.q, { ...filter, limit: clampLimit(filter.limit, 2000) });
  },
  getInvoice: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    return getInvoice(ctx.q, arg);
  },
  returnable: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    return returnable(ctx.q, arg);
  },
  createReturn: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.return");
    const request = argFields(arg);
    if (request.refundMethod === "credit") throw new AppError("credit_disabled");
    return createReturn(ctx, request);
  },
  voidInvoice: async (ctx, arg) => {
    requirePermission(ctx.actor, "invoice.void");
    await voidInvoice(ctx, argFields(arg));
  },
  holdCart: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    return holdCart(ctx, argFields(arg));
  },
  listHeld: (ctx) => {
    requirePermission(ctx.actor, "pos.sell");
    return listHeld(ctx.q);
  },
  takeHeld: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    return takeHeld(ctx.q, arg);
  },
  warranties: (ctx, arg) => {
    requirePermission(ctx.actor, "pos.sell");
    return warranties(ctx.q, businessDay(ctx.clock()), argFields(arg));
  },
};
