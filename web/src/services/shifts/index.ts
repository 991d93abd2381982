export { shiftsOperations } from "./operations";
export { shiftFigures, currentShift, openShift, closeShift, shiftSummary, listShifts } from "./shifts";
export type { ShiftRow, ShiftFigures, DrawerMoveLine } from "./shifts";
export { expectedCashOf, openDrawers } from "./shifts";
export type { DrawerMoveRow } from "./drawer_moves";
