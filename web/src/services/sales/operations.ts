// The sales entries in the operation table. Dispatch checks the permissions
// (a discount's included); here come the credit refusal, then the table
// limits, then the service function.
import type { OperationSet } from "../../core/ops";
import { argFields, clampLimit } from "../../core/ops";
import { AppError } from "../../core/base";
import { businessDay } from "../../core/units";
import { cartPaysOnCredit, checkout, type Cart } from "./checkout";
import { holdCart, listHeld, takeHeld } from "./held_carts";
import { getInvoice, listInvoices } from "./invoices";
import { createReturn, quoteReturn, returnable } from "./returns";
import { voidInvoice } from "./void_invoice";
import { warranties } from "./warranties";

export const salesOperations = {
  checkout: (ctx, arg) => {
    const cart: Cart = argFields(arg);
    if (cartPaysOnCredit(cart)) throw new AppError("credit_disabled");
    return checkout(ctx, cart);
  },
  listInvoices: (ctx, arg) => {
    const filter = argFields(arg);
    return listInvoices(ctx.q, { ...filter, limit: clampLimit(filter.limit, 2000) });
  },
  getInvoice: (ctx, arg) => getInvoice(ctx.q, arg),
  returnable: (ctx, arg) => returnable(ctx.q, arg),
  quoteReturn: (ctx, arg) => quoteReturn(ctx.q, argFields(arg)),
  createReturn: (ctx, arg) => {
    const request = argFields(arg);
    if (request.refundMethod === "credit") throw new AppError("credit_disabled");
    return createReturn(ctx, request);
  },
  voidInvoice: async (ctx, arg) => {
    await voidInvoice(ctx, argFields(arg));
  },
  holdCart: (ctx, arg) => holdCart(ctx, argFields(arg)),
  listHeld: (ctx) => listHeld(ctx.q),
  takeHeld: (ctx, arg) => takeHeld(ctx.q, arg),
  warranties: (ctx, arg) => warranties(ctx.q, businessDay(ctx.clock()), argFields(arg)),
} satisfies OperationSet;
