// The operation entries of reports and the dashboard.
import type { OperationSet } from "../../core/ops/types";
import { dashboard, reports } from "./reports";

export const reportsOperations: OperationSet = {
  dashboard: (ctx, arg) => dashboard(ctx, arg),
  reports: (ctx, arg) => reports(ctx, arg),
};
