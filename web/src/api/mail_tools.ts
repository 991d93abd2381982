// The daily summary through the shop's own e-mail account: the host sends
// with SMTP (STARTTLS or TLS, the server's certificate checked) and keeps the
// account's app password protected; the account's other settings are the
// shop's (saved like any setting) and the recipient is the manager's address.
import { AppError } from "../core/base";
import type { Query } from "../core/db/types";
import type { StationOperationSet, ToolOperationSet } from "../core/ops/types";
import { hostBridge } from "../core/persist/host_bridge";
import { readMarker, writeMarker } from "../core/persist/local_markers";
import { ar, en } from "../i18n";
import { summaryMail, type MailContent } from "../services/reports/summary_mail";
import { REPORT_BASE, type DailySummary } from "../services/reports";
import { getSettings } from "../services/settings";

export interface MailAccount {
  host: string;
  port: number;
  security: "starttls" | "tls";
  user: string;
  from: string;
  to: string;
}

export interface MailState {
  /** Whether the host keeps the account's app password. */
  password: boolean;
  /** The last summary this station sent by e-mail: its day and when. */
  lastSent: { day: string; at: string } | null;
}

export const LAST_MAIL_KEY = "qantel.lastSummaryMail";

/**
 * Whether the daily summary has a way out: the shop's e-mail account set up
 * (server, user, sender), or the report service's address in this build. The
 * setup and settings texts promise the summary only then.
 */
export function summaryIsSent(settings: object): boolean {
  const value = settings as Record<string, unknown>;
  const set = (key: string) => typeof value[key] === "string" && value[key] !== "";
  return (set("mail_host") && set("mail_user") && set("mail_from")) || REPORT_BASE.replace(/\/+$/, "") !== "";
}

/** The account as set up, or null while a part of it (or the manager's address) is missing. */
export async function mailAccountOf(q: Query): Promise<MailAccount | null> {
  const s = await getSettings(q);
  const to = s.manager_email.trim();
  if (s.mail_host === "" || s.mail_user === "" || s.mail_from === "" || to === "") return null;
  return { host: s.mail_host, port: s.mail_port, security: s.mail_security === "tls" ? "tls" : "starttls", user: s.mail_user, from: s.mail_from, to };
}

/** The host's failure text as an application error (its catalogue text names the cause). */
function mailError(error: unknown): AppError {
  const text = error instanceof Error ? error.message : String(error);
  const code = /\b(mail_[a-z_]+)\b/.exec(text)?.[1];
  return new AppError(code ?? "mail_failed");
}

export async function sendThroughHost(account: MailAccount, content: MailContent): Promise<void> {
  const bridge = hostBridge();
  if (!bridge) throw new AppError("mail_not_set_up");
  try {
    await bridge.invoke("mail_send", { ...account, ...content });
  } catch (error) {
    throw mailError(error);
  }
}

async function mailState(): Promise<MailState> {
  const bridge = hostBridge();
  const status = bridge ? ((await bridge.invoke("mail_status")) as { password?: unknown } | null) : null;
  let lastSent: MailState["lastSent"] = null;
  try {
    const kept = JSON.parse(readMarker(LAST_MAIL_KEY) ?? "null") as MailState["lastSent"];
    if (kept && typeof kept.day === "string" && typeof kept.at === "string") lastSent = kept;
  } catch {
    // an unreadable marker is no send
  }
  return { password: status?.password === true, lastSent };
}

/** One summary by e-mail: true once the server has it. */
export async function mailSummary(account: MailAccount, summary: DailySummary, now: Date): Promise<boolean> {
  try {
    await sendThroughHost(account, summaryMail(summary));
  } catch (error) {
    console.error("daily summary e-mail failed", error);
    return false;
  }
  writeMarker(LAST_MAIL_KEY, JSON.stringify({ day: summary.day, at: now.toISOString() }));
  return true;
}

export const mailTools = {
  mailState: () => mailState(),
  setMailPassword: async (_ctx, password) => {
    const bridge = hostBridge();
    if (!bridge || typeof password !== "string" || password === "") throw new AppError("invalid");
    await bridge.invoke("mail_set_password", { password });
    return mailState();
  },
  sendTestMail: async ({ db }) => {
    const account = await db.tx(mailAccountOf);
    if (!account) throw new AppError("mail_not_set_up");
    const settings = await db.tx(getSettings);
    const shop = String(settings.shop_name_ar || settings.shop_name || "Qantel");
    const body = (t: typeof en) => t.mail.test_body.replace("{{shop}}", shop);
    await sendThroughHost(account, {
      subject: `${ar.mail.test_subject} · ${en.mail.test_subject}`,
      text: `${body(ar as unknown as typeof en)}\n\n${body(en)}`,
      html: `<p dir="rtl" lang="ar">${escape(body(ar as unknown as typeof en))}</p><hr><p dir="ltr" lang="en">${escape(body(en))}</p>`,
    });
  },
} satisfies ToolOperationSet;

const escape = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** The station's own reading of the account, for the daily sender. */
export const mailStationOperations = {
  mailAccount: ({ db }) => db.tx(mailAccountOf),
} satisfies StationOperationSet;

