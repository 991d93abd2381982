// The shop settings the printed documents read, and the shop name rule.
import type { Settings } from "../shell/app_context";

export interface DocumentSettings {
  shop_name: string;
  shop_name_ar: string;
  shop_address: string;
  shop_phone: string;
  vat_number: string;
  receipt_footer: string;
  receipt_width_mm: number;
  warranty_printing: boolean;
  warranty_paper: string;
  receipt_item_names: ReceiptItemNames;
}

/** The item names a receipt prints: the stored (Arabic first) name, the English one, or both. */
export type ReceiptItemNames = "ar" | "en" | "both";

const text = (value: unknown) => (typeof value === "string" ? value : "");

export function documentSettings(settings: Partial<Settings>): DocumentSettings {
  return {
    shop_name: text(settings.shop_name),
    shop_name_ar: text(settings.shop_name_ar),
    shop_address: text(settings.shop_address),
    shop_phone: text(settings.shop_phone),
    vat_number: text(settings.vat_number),
    receipt_footer: text(settings.receipt_footer),
    receipt_width_mm: settings.receipt_width_mm === 58 ? 58 : 80,
    warranty_printing: settings.warranty_printing === true,
    warranty_paper: settings.warranty_paper === "A4" ? "A4" : "A5",
    receipt_item_names: settings.receipt_item_names === "en" || settings.receipt_item_names === "both" ? settings.receipt_item_names : "ar",
  };
}

/** The shop's name in the interface language, else the other one; "" when neither is set. */
export function shopName(settings: DocumentSettings, lang: string): string {
  const [first, second] =
    lang === "ar" ? [settings.shop_name_ar, settings.shop_name] : [settings.shop_name, settings.shop_name_ar];
  return first.trim() !== "" ? first : second.trim() !== "" ? second : "";
}

/** Warranty paper in millimetres. */
export function warrantyPaper(settings: DocumentSettings): { page: string; widthMm: number; heightMm: number } {
  return settings.warranty_paper === "A4"
    ? { page: "A4", widthMm: 210, heightMm: 297 }
    : { page: "A5", widthMm: 148, heightMm: 210 };
}
