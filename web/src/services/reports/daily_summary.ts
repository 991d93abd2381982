// Each day's figures for the shop manager, posted to the vendor's report
// service, which e-mails them. A day is sent once; a failed send is retried
// later, and days missed while the station was off follow, oldest first.
import { AppError } from "../../core/base";
import type { Query } from "../../core/db/types";
import { addDays, businessDay, isValidDay } from "../../core/units";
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
/** How many days back a station that was off catches up. */
export const DAILY_SUMMARY_CATCH_UP_DAYS = 7;

async function appState(q: Query, key: string): Promise<string | null> {
  const row = await q.get<{ value: string }>("SELECT value FROM app_state WHERE key = ?", [key]);
  return row?.value ?? null;
}

/** The summary of one business day. */
async function summaryOf(q: Query, day: string, email: string, shop: string, installId: string): Promise<DailySummary> {
  const s = await salesSummary(q, { fromDay: day, toDay: day });
  const p = await profit(q, { fromDay: day, toDay: day });
  return {
    install_id: installId,
    email,
    day,
    shop,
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

/**
 * The summaries still to send, oldest first: the days after the last one sent,
 * from the installation day on, up to yesterday and at most the last 7.
 */
export async function pendingDailySummaries(q: Query, now: Date): Promise<DailySummary[]> {
  const settings = await getSettings(q);
  const email = String(settings.manager_email ?? "").trim();
  if (email === "") return [];
  const yesterday = addDays(businessDay(now), -1);
  let first = addDays(yesterday, -(DAILY_SUMMARY_CATCH_UP_DAYS - 1));
  const sent = await appState(q, "daily_sent");
  if (sent !== null && addDays(sent, 1) > first) first = addDays(sent, 1);
  const installDay = await appState(q, "install_day");
  if (installDay !== null && installDay > first) first = installDay;
  const shopName = String(settings.shop_name_ar || settings.shop_name || "");
  const shop = Array.from(shopName).slice(0, SHOP_NAME_MAX).join("");
  const installId = (await appState(q, "install_id")) ?? "";
  const summaries: DailySummary[] = [];
  for (let day = first; day <= yesterday; day = addDays(day, 1)) {
    summaries.push(await summaryOf(q, day, email, shop, installId));
  }
  return summaries;
}

/** Records `day` as sent; the marker never moves back, should the clock have gone back meanwhile. */
export async function markDailySent(q: Query, day: unknown): Promise<void> {
  if (typeof day !== "string" || !isValidDay(day)) throw new AppError("date_invalid");
  await q.run(
    `INSERT INTO app_state (key, value) VALUES ('daily_sent', ?)
     ON CONFLICT(key) DO UPDATE SET value = excluded.value WHERE excluded.value > app_state.value`,
    [day],
  );
}

/** Where the sender reads the pending days and records the sent ones (the station's operations). */
export interface DailySummarySource {
  pendingDailySummaries(): Promise<DailySummary[]>;
  markDailySent(day: string): Promise<void>;
}

/** Sends one summary by e-mail; true once the mail server has it. */
export type MailSummary = (summary: DailySummary) => Promise<boolean>;

export interface DailySenderOptions {
  /** The report service's base address; defaults to the build-time one. */
  base?: string;
  fetch?: typeof fetch;
  /** The shop's own e-mail account, asked at each attempt: a sender while one is set up, else null (then the report service). */
  mail?: () => Promise<MailSummary | null>;
}

export type DailySendResult = "sent" | "nothing" | "failed";

// One send at a time per source: two started together would both read the
// same pending day before either marked it.
const running = new WeakMap<DailySummarySource, Promise<unknown>>();

async function postSummary(doFetch: typeof fetch, base: string, summary: DailySummary): Promise<boolean> {
  const response = await doFetch(base + "/v1/daily", {
    method: "POST",
    headers: { "Content-Type": "text/plain" },
    body: JSON.stringify(summary),
    credentials: "omit",
    referrerPolicy: "no-referrer",
    cache: "no-store",
    // A redirect would turn the POST into a GET elsewhere: only the service's
    // own success answer to the POST counts as delivered.
    redirect: "error",
    signal: AbortSignal.timeout(SEND_TIMEOUT_MS),
  });
  return response.ok && !response.redirected && response.type !== "opaqueredirect";
}

async function sendPending(source: DailySummarySource, base: string, doFetch: typeof fetch, mail?: DailySenderOptions["mail"]): Promise<DailySendResult> {
  try {
    const byMail = (await mail?.()) ?? null;
    if (!byMail && base === "") return "nothing";
    const deliver = byMail ?? ((summary: DailySummary) => postSummary(doFetch, base, summary));
    const summaries = await source.pendingDailySummaries();
    if (summaries.length === 0) return "nothing";
    for (const summary of summaries) {
      // Oldest first; a failure leaves this day and the later ones for the next attempt.
      if (!(await deliver(summary))) return "failed";
      await source.markDailySent(summary.day);
    }
    return "sent";
  } catch {
    return "failed";
  }
}

/**
 * Sends every pending summary once, oldest first, by the shop's e-mail where
 * it is set up, else to the report service; only a delivery marks a day as sent.
 */
export function sendDailySummaries(source: DailySummarySource, options: DailySenderOptions = {}): Promise<DailySendResult> {
  const base = (options.base ?? REPORT_BASE).replace(/\/+$/, "");
  if (base === "" && !options.mail) return Promise.resolve("nothing");
  const doFetch = options.fetch ?? ((...args: Parameters<typeof fetch>) => fetch(...args));
  const before = running.get(source) ?? Promise.resolve();
  const mine = before.then(() => sendPending(source, base, doFetch, options.mail));
  running.set(source, mine);
  return mine;
}

export interface DailyScheduleOptions extends DailySenderOptions {
  intervalMs?: number;
}

/**
 * Sends now and then every 10 minutes until the returned stop function is
 * called. Without a configured base address nothing is sent and no timer runs.
 */
export function startDailySummary(source: DailySummarySource, options: DailyScheduleOptions = {}): () => void {
  const base = options.base ?? REPORT_BASE;
  if (base.replace(/\/+$/, "") === "" && !options.mail) return () => {};
  let busy = false;
  const attempt = () => {
    if (busy) return; // a slow send is still under way
    busy = true;
    void sendDailySummaries(source, { ...options, base }).finally(() => {
      busy = false;
    });
  };
  attempt();
  const timer = setInterval(attempt, options.intervalMs ?? DAILY_SUMMARY_INTERVAL_MS);
  return () => clearInterval(timer);
}
