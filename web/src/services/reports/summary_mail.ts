// The daily summary as an e-mail: the day's figures in Arabic then English,
// as plain text and as HTML (each language in its own direction, amounts
// left to right). Texts come from the message catalogue.
import { ar, en, type Catalogue } from "../../i18n";
import { formatMoneyWithCurrency } from "../../core/units";
import type { DailySummary } from "./daily_summary";

export interface MailContent {
  subject: string;
  text: string;
  html: string;
}

type Lang = "ar" | "en";
const CATALOGUES: Record<Lang, Catalogue> = { ar: ar as unknown as Catalogue, en };

const fill = (text: string, values: Record<string, string>) => text.replace(/\{\{(\w+)\}\}/g, (_, k: string) => values[k] ?? "");

const escapeHtml = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/** The figure rows of one language: label and value (amounts with their currency, counts as digits). */
function rows(summary: DailySummary, lang: Lang): [string, string][] {
  const m = CATALOGUES[lang].mail;
  const money = (value: number) => formatMoneyWithCurrency(value, lang);
  return [
    [m.invoices, String(summary.invoices)],
    [m.returns, String(summary.returns)],
    [m.net_sales, money(summary.net_sales)],
    [m.refunds, money(summary.refunds)],
    [m.cash, money(summary.cash)],
    [m.card, money(summary.card)],
    [m.mobile, money(summary.mobile)],
    [m.credit, money(summary.credit)],
    [m.collections, money(summary.collections)],
    [m.expenses, money(summary.expenses)],
    [m.gross_profit, money(summary.gross_profit)],
  ];
}

const LRI = "\u2066";
const PDI = "\u2069";

export function summaryMail(summary: DailySummary): MailContent {
  const values = { shop: summary.shop, day: summary.day };
  const subject = `${fill(ar.mail.subject, values)} · ${fill(en.mail.subject, values)}`;
  const text = (["ar", "en"] as const)
    .map((lang) => {
      const head = fill(CATALOGUES[lang].mail.heading, values);
      const lines = rows(summary, lang).map(([label, value]) => `${label}: ${LRI}${value}${PDI}`);
      return [head, "", ...lines].join("\n");
    })
    .join("\n\n———\n\n");
  const section = (lang: Lang) => {
    const head = escapeHtml(fill(CATALOGUES[lang].mail.heading, values));
    const body = rows(summary, lang)
      .map(([label, value]) => `<tr><th style="text-align:start;padding:4px 12px">${escapeHtml(label)}</th><td dir="ltr" style="text-align:end;padding:4px 12px">${escapeHtml(value)}</td></tr>`)
      .join("");
    return `<section dir="${lang === "ar" ? "rtl" : "ltr"}" lang="${lang}"><h2>${head}</h2><table>${body}</table></section>`;
  };
  const html = `<!doctype html><html><body>${section("ar")}<hr>${section("en")}</body></html>`;
  return { subject, text, html };
}
