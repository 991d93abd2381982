// The shift summary sent to the owner's WhatsApp: the number, the link and
// the message, which is always in Arabic.
import { formatDateTime, formatRial } from "../../core/units";
import type { ShiftFigures, ShiftRow } from "../../api";

/** Digits only, a leading "00" dropped, "968" put before 8 digits; fewer than 10 digits give nothing. */
export function ownerNumber(setting: unknown): string | null {
  let digits = typeof setting === "string" ? setting.replace(/\D/g, "") : "";
  if (digits.startsWith("00")) digits = digits.slice(2);
  if (digits.length === 8) digits = "968" + digits;
  return digits.length >= 10 ? digits : null;
}

export function whatsappLink(number: string, message: string): string {
  return `https://wa.me/${number}?text=${encodeURIComponent(message)}`;
}

export interface OwnerMessageInput {
  shift: Pick<ShiftRow, "id" | "opened_at" | "closed_at" | "opened_by_name" | "closed_by_name" | "expected_cash" | "counted_cash">;
  summary: Pick<ShiftFigures, "salesTotal" | "invoices" | "returnsTotal" | "returns" | "cashSales" | "cardSales" | "mobileSales">;
  settings: { shop_name_ar?: unknown; shop_name?: unknown };
  /** Products near expiry. */
  expiring: number;
}

const text = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : "");

export function ownerMessage({ shift, summary, settings, expiring }: OwnerMessageInput): string {
  const rial = (m: number) => formatRial(m, "ar");
  const shop = text(settings.shop_name_ar) || text(settings.shop_name) || "المحل";
  const cashier = shift.closed_by_name || shift.opened_by_name;
  const time = formatDateTime(shift.closed_at ?? shift.opened_at);
  const lines = [
    `📊 ملخص الوردية #${shift.id} - ${shop}`,
    `👤 ${cashier} · ${time}`,
    "",
    `💰 المبيعات: ${rial(summary.salesTotal)} (${summary.invoices} فاتورة)`,
    `↩️ المرتجعات: ${rial(summary.returnsTotal)} (${summary.returns})`,
    `نقدي ${rial(summary.cashSales)} · بطاقة ${rial(summary.cardSales)} · محفظة ${rial(summary.mobileSales)}`,
  ];
  if (shift.counted_cash !== null && shift.expected_cash !== null) {
    const diff = shift.counted_cash - shift.expected_cash;
    const verdict = diff === 0 ? "✅ الكاش مطابق" : `${diff < 0 ? "🔴 نقص" : "🟡 زيادة"}: ${rial(Math.abs(diff))}`;
    lines.push("", `🧾 الكاش المتوقع: ${rial(shift.expected_cash)}`, `💵 المعدود: ${rial(shift.counted_cash)}`, verdict);
  }
  if (expiring > 0) lines.push("", `⚠️ ${expiring} صنف قرب تنتهي صلاحيته`);
  return lines.join("\n");
}
