export { shiftsOperations } from "./operations";
export { shiftFigures, currentShift, openShift, closeShift, shiftSummary, listShifts } from "./shifts";
export type { ShiftRow, ShiftFigures } from "./shifts";
