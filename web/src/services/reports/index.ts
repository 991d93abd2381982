export { reportsOperations } from "./operations";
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
  buildDailySummary,
  sendDailySummary,
  startDailySummary,
} from "./daily_summary";
export type { DailySummary, DailySenderOptions, DailyScheduleOptions, DailySendResult } from "./daily_summary";
