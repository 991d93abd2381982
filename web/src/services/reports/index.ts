export { reportsOperations, reportsStationOperations } from "./operations";
export { dashboard, reports } from "./reports";
export {
  reportBounds,
  salesSummary,
  salesByDay,
  docsByDay,
  profit,
  marginBasisPoints,
  topProducts,
  lineGroups,
  profitOfGroups,
  topOfGroups,
  vatOfGroups,
  stockValue,
  vatByRate,
} from "./figures";
export type { DayDocs, DayRange, SalesSummary, DailyRow, Profit, TopProduct, StockValueRow, VatRow, LineGroup } from "./figures";
export {
  REPORT_BASE,
  DAILY_SUMMARY_INTERVAL_MS,
  DAILY_SUMMARY_CATCH_UP_DAYS,
  pendingDailySummaries,
  markDailySent,
  sendDailySummaries,
  startDailySummary,
} from "./daily_summary";
export type { DailySummary, DailySummarySource, DailySenderOptions, DailyScheduleOptions, DailySendResult } from "./daily_summary";
