// Yesterday's figures for the shop manager, posted to the vendor's report
// service, which e-mails them. A day is sent once; a failed send is retried later.
import type { Database, Query } from "../../core/db/types";
import { addDays, businessDay } from "../../core/units";
import { getSettings } from "../settings";
import { profit, salesSummary } from "./figures";

export interface DailySummary {
  install_id: string;
  email: string;
  day: string;
  shop: string;
  invoices: number;
  returns: number;
  net_sales: number;
  refunds: number;
  cash: number;
  card: number;
  mobile: number;
  credit: number;
  expenses: number;
  gross_profit: number;
  collections: number;
}

/** The build-time base address of the report service; "" when none is configured. */
export const REPORT_BASE: string = typeof __QANTEL_REPORT_BASE__ === "string" ? __QANTEL_REPORT_BASE__ : "";

export const DAILY_SUMMARY_INTERVAL_MS = 10 * 60 * 1000;
const SEND_TIMEOUT_MS = 60 * 1000;
const SHOP_NAME_MAX = 60;

async function appState(q: Query, key: string): Promise<string | null> {
  const row = await q.get<{ value: string }>("SELECT value FROM app_state WHERE key = ?", [key]);
  return row?.value ?? null;
}

/** The summary of the business day before `now`, or null when there is nothing to send. */
export async function buildDailySummary(q: Query, now: Date): Promise<DailySummary | null> {
  const settings = await getSettings(q);
  const email = String(settings.manager_email ?? "").trim();
  if (email === "") return null;
  const day = addDays(businessDay(now), -1);
  const sent = await appState(q, "daily_sent");
  const installDay = await appState(q, "install_day");
  if ((sent !== null && sent >= day) || (installDay !== null && installDay > day)) return null;
  const s = await salesSummary(q, { fromDay: day, toDay: day });
  const p = await profit(q, { fromDay: day, toDay: day });
  const shopName = String(settings.shop_name_ar || settings.shop_name || "");
  return {
    install_id: (await appState(q, "install_id")) ?? "",
    email,
    day,
    shop: Array.from(shopName).slice(0, SHOP_NAME_MAX).join(""),
    invoices: s.invoices,
    returns: s.returns,
    net_sales: s.netSales,
    refunds: s.refunds,
    cash: s.byMethod.cash ?? 0,
    card: s.byMethod.card ?? 0,
    mobile: s.byMethod.mobile ?? 0,
    credit: s.byMethod.credit ?? 0,
    expenses: s.expenses,
    gross_profit: p.grossProfit,
    collections: s.collections,
  };
}

export interface DailySenderOptions {
  /** The report service's base address; defaults to the build-time one. */
  base?: string;
  fetch?: typeof fetch;
}

export type DailySendResult = "sent" | "nothing" | "failed";

/** Posts yesterday's summary once; only a success status marks the day as sent. */
export async function sendDailySummary(
  db: Database,
  clock: () => Date = () => new Date(),
  options: DailySenderOptions = {},
): Promise<DailySendResult> {
  const base = (options.base ?? REPORT_BASE).replace(/\/+$/, "");
  if (base === "") return "nothing";
  const doFetch = options.fetch ?? fetch;
  try {
    const summary = await db.tx((q) => buildDailySummary(q, clock()));
    if (!summary) return "nothing";
    const response = await doFetch(base + "/v1/daily", {
      method: "POST",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify(summary),
      credentials: "omit",
      referrerPolicy: "no-referrer",
      cache: "no-store",
      signal: AbortSignal.timeout(SEND_TIMEOUT_MS),
    });
    if (!response.ok) return "failed";
    // Never move the marker back, should the clock have gone back meanwhile.
    await db.tx((q) =>
      q.run(
        `INSERT INTO app_state (key, value) VALUES ('daily_sent', ?)
         ON CONFLICT(key) DO UPDATE SET value = excluded.value WHERE excluded.value > app_state.value`,
        [summary.day],
      ),
    );
    return "sent";
  } catch {
    return "failed";
  }
}

export interface DailyScheduleOptions extends DailySenderOptions {
  intervalMs?: number;
}

/**
 * Sends now and then every 10 minutes until the returned stop function is
 * called. Without a configured base address nothing is sent and no timer runs.
 */
export function startDailySummary(
  db: Database,
  clock: () => Date = () => new Date(),
  options: DailyScheduleOptions = {},
): () => void {
  const base = options.base ?? REPORT_BASE;
  if (base.replace(/\/+$/, "") === "") return () => {};
  let busy = false;
  const attempt = () => {
    if (busy) return; // a slow send is still under way
    busy = true;
    void sendDailySummary(db, clock, { ...options, base }).finally(() => {
      busy = false;
    });
  };
  attempt();
  const timer = setInterval(attempt, options.intervalMs ?? DAILY_SUMMARY_INTERVAL_MS);
  return () => clearInterval(timer);
}
