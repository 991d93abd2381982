// The operation entries of cash-drawer shifts.
import type { OperationSet } from "../../core/ops/types";
import { closeShift, currentShift, listShifts, openShift, shiftSummary } from "./shifts";

export const shiftsOperations = {
  currentShift: (ctx) => currentShift(ctx),
  openShift: (ctx, arg) => openShift(ctx, arg),
  closeShift: (ctx, arg) => closeShift(ctx, arg),
  shiftSummary: (ctx, arg) => shiftSummary(ctx, arg),
  listShifts: (ctx) => listShifts(ctx),
} satisfies OperationSet;
