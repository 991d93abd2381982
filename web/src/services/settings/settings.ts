// Shop settings: one row per saved key, each value stored as JSON text.
import { AppError, writeAudit } from "../../core/base";
import type { Query } from "../../core/db";
import type { OpContext } from "../../core/ops";
import { DEFAULT_INSTORE_PREFIX, DEFAULT_SCALE_FORMATS, instorePrefixProblem, scaleFormatsProblem, type ScaleFormat } from "../../core/codes";

export interface Settings {
  shop_name: string;
  shop_name_ar: string;
  shop_phone: string;
  shop_address: string;
  vat_number: string;
  receipt_footer: string;
  default_vat_bp: number;
  receipt_width_mm: number;
  auto_print: boolean;
  require_shift: boolean;
  low_stock_alert: boolean;
  expiry_alert_days: number;
  owner_whatsapp: string;
  manager_email: string;
  warranty_printing: boolean;
  warranty_paper: string;
  /** A barcode scanner's burst: at least this many characters… */
  scanner_min_length: number;
  /** …each at most this many ms after the last, ending in Enter. */
  scanner_max_gap_ms: number;
  /** How the shop's label scales lay out their codes, tried longest prefix first. */
  scale_formats: ScaleFormat[];
  /** The leading digits of the barcodes the shop makes itself. */
  instore_prefix: string;
  /** Screens show product and shop names in the interface's language where both exist (else Arabic first). */
  names_in_ui_language: boolean;
  /** The item names a receipt prints: "ar" (the stored name), "en", or "both" on two lines. */
  receipt_item_names: string;
  /** The shop's own e-mail account for the daily summary (its app password is kept by the host). */
  mail_host: string;
  mail_port: number;
  /** "starttls" or "tls". */
  mail_security: string;
  mail_user: string;
  mail_from: string;
}

export type SettingKey = keyof Settings;

export const SETTING_DEFAULTS: Readonly<Settings> = Object.freeze({
  shop_name: "",
  shop_name_ar: "",
  shop_phone: "",
  shop_address: "",
  vat_number: "",
  receipt_footer: "شكراً لزيارتكم",
  default_vat_bp: 500,
  receipt_width_mm: 80,
  auto_print: false,
  require_shift: true,
  low_stock_alert: true,
  expiry_alert_days: 30,
  owner_whatsapp: "",
  manager_email: "",
  warranty_printing: false,
  warranty_paper: "A5",
  scanner_min_length: 6,
  scanner_max_gap_ms: 35,
  scale_formats: DEFAULT_SCALE_FORMATS as ScaleFormat[],
  instore_prefix: DEFAULT_INSTORE_PREFIX,
  names_in_ui_language: false,
  receipt_item_names: "ar",
  mail_host: "",
  mail_port: 587,
  mail_security: "starttls",
  mail_user: "",
  mail_from: "",
});

const MAX_TEXT = 500;
const WHATSAPP = /^[0-9 +-]{0,20}$/;
const EMAIL = /^[^\s@]{1,64}@[^\s@]{1,190}\.[^\s@.]{2,}$/;
/** A host name or IPv4 address: letters, digits, "-" and ".", not starting with either. */
const MAIL_HOST = /^(?:[A-Za-z0-9][A-Za-z0-9.-]{0,252})?$/;

export function isSettingKey(key: string): key is SettingKey {
  return Object.hasOwn(SETTING_DEFAULTS, key);
}

function isSafeBetween(value: unknown, min: number, max: number): boolean {
  return Number.isSafeInteger(value) && (value as number) >= min && (value as number) <= max;
}

/** The rules of single settings, checked after every value has its default's type. */
const RULES: Partial<Record<SettingKey, (value: never) => string | undefined>> = {
  default_vat_bp: (v: number) => (isSafeBetween(v, 0, 10000) ? undefined : "vat_invalid"),
  receipt_width_mm: (v: number) => (v === 58 || v === 80 ? undefined : "invalid"),
  expiry_alert_days: (v: number) => (isSafeBetween(v, 1, 365) ? undefined : "invalid"),
  owner_whatsapp: (v: string) => (WHATSAPP.test(v) ? undefined : "phone_invalid"),
  manager_email: (v: string) => (v === "" || EMAIL.test(v) ? undefined : "email_invalid"),
  warranty_paper: (v: string) => (v === "A5" || v === "A4" ? undefined : "invalid"),
  scanner_min_length: (v: number) => (isSafeBetween(v, 4, 32) ? undefined : "invalid"),
  scanner_max_gap_ms: (v: number) => (isSafeBetween(v, 10, 500) ? undefined : "invalid"),
  scale_formats: (v: unknown) => scaleFormatsProblem(v),
  instore_prefix: (v: string) => instorePrefixProblem(v, []),
  receipt_item_names: (v: string) => (v === "ar" || v === "en" || v === "both" ? undefined : "invalid"),
  mail_host: (v: string) => (MAIL_HOST.test(v) ? undefined : "mail_host_invalid"),
  mail_port: (v: number) => (isSafeBetween(v, 1, 65535) ? undefined : "mail_port_invalid"),
  mail_security: (v: string) => (v === "starttls" || v === "tls" ? undefined : "invalid"),
  mail_user: (v: string) => (v.length <= 320 && !/[\r\n]/.test(v) ? undefined : "invalid"),
  mail_from: (v: string) => (v === "" || EMAIL.test(v) ? undefined : "email_invalid"),
};

/** Every setting: the stored value where one is stored, else its default. */
export async function getSettings(q: Query): Promise<Settings> {
  const settings: Settings = { ...SETTING_DEFAULTS };
  const rows = await q.all<{ key: string; value: string }>("SELECT key, value FROM settings");
  const target = settings as unknown as Record<string, unknown>;
  for (const { key, value } of rows) {
    if (isSettingKey(key)) target[key] = JSON.parse(value);
  }
  return settings;
}

/** The setting keys of a patch that carry a value, with their values, after every check. */
function validatedChanges(patch: unknown): [SettingKey, unknown][] {
  if (typeof patch !== "object" || patch === null || Array.isArray(patch)) throw new AppError("invalid");
  const changes: [SettingKey, unknown][] = [];
  for (const [key, value] of Object.entries(patch)) {
    if (!isSettingKey(key) || value === undefined || value === null) continue;
    if (typeof value !== typeof SETTING_DEFAULTS[key]) throw new AppError("invalid");
    if (typeof value === "string" && value.length > MAX_TEXT) throw new AppError("invalid");
    changes.push([key, value]);
  }
  for (const [key, value] of changes) {
    const code = RULES[key]?.(value as never);
    if (code) throw new AppError(code);
  }
  return changes;
}

/** Saves the settings present in the patch; keys that are not settings are ignored. */
export async function saveSettings(ctx: OpContext, patch: unknown): Promise<Settings> {
  const changes = validatedChanges(patch);
  const before = await getSettings(ctx.q);
  // The shop's own codes must never read as a scale's label.
  const after = { ...before, ...Object.fromEntries(changes) } as Settings;
  const claimed = instorePrefixProblem(after.instore_prefix, after.scale_formats);
  if (claimed) throw new AppError(claimed);
  const diff: Record<string, [unknown, unknown]> = {};
  for (const [key, value] of changes) {
    const text = JSON.stringify(value);
    await ctx.q.run(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      [key, text],
    );
    if (JSON.stringify(before[key]) !== text) diff[key] = [before[key], value];
  }
  if (Object.keys(diff).length > 0) await writeAudit(ctx.q, ctx.actor.id, "update", "settings", null, diff);
  return getSettings(ctx.q);
}
