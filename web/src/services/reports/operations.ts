// The operation entries of reports and the dashboard, and the station's own
// entries of the daily summary.
import type { OperationSet, StationOperationSet } from "../../core/ops/types";
import { markDailySent, pendingDailySummaries } from "./daily_summary";
import { dashboard, reports } from "./reports";

export const reportsOperations = {
  dashboard: (ctx, arg) => dashboard(ctx, arg),
  reports: (ctx, arg) => reports(ctx, arg),
} satisfies OperationSet;

export const reportsStationOperations = {
  pendingDailySummaries: ({ db, clock }) => db.tx((q) => pendingDailySummaries(q, clock())),
  markDailySent: ({ db }, day) => db.tx((q) => markDailySent(q, day)),
} satisfies StationOperationSet;
