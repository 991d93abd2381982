// The operation entries of cash-drawer shifts.
import type { OperationSet } from "../../core/ops/types";
import { closeShift, currentShift, listShifts, openShift, shiftSummary } from "./shifts";
import { drawerMove, openDrawer } from "./drawer_moves";

export const shiftsOperations = {
  currentShift: (ctx) => currentShift(ctx),
  openShift: (ctx, arg) => openShift(ctx, arg),
  closeShift: (ctx, arg) => closeShift(ctx, arg),
  shiftSummary: (ctx, arg) => shiftSummary(ctx, arg),
  listShifts: (ctx, arg) => listShifts(ctx, arg),
  drawerMove: (ctx, arg) => drawerMove(ctx, arg),
  openDrawer: (ctx) => openDrawer(ctx),
} satisfies OperationSet;
