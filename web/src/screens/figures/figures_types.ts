// The shapes of the figures these screens show, as the operations answer them.
import type { Api } from "../../api";

type Answer<K extends keyof Api> = Awaited<ReturnType<Api[K]>>;

export type DashboardData = Answer<"dashboard">;
export type ReportData = Answer<"reports">;
export type DailyRow = ReportData["daily"][number];
export type Profit = NonNullable<ReportData["prof"]>;
export type TopProduct = ReportData["top"][number];
export type StockValueRow = ReportData["stock"][number];
export type VatRow = ReportData["vat"][number];
export type ShiftRow = Answer<"listShifts">[number];
