// The shapes of the figures these screens show, as the core answers them.
import type { ExpiringBatch, ProductRow } from "../../services/catalog";
import type { DailyRow, Profit, SalesSummary, StockValueRow, TopProduct, VatRow } from "../../services/reports/figures";

export type { DailyRow, Profit, SalesSummary, StockValueRow, TopProduct, VatRow };

export interface DashboardData {
  today: SalesSummary;
  week: DailyRow[];
  month: Profit | null;
  low: ProductRow[];
  expiring: ExpiringBatch[];
}

export interface ReportData {
  summary: SalesSummary;
  daily: DailyRow[];
  prof: Profit | null;
  top: TopProduct[];
  stock: StockValueRow[];
  vat: VatRow[];
}
