// The audit log in words: an entry's action and entity as the catalogue
// names them, and its stored change ({"price_sell":[450,500]}) as
// "Sell price: 0.450 OMR → 0.500 OMR". A code the catalogue does not know
// shows as stored, so a newer entry never goes blank.
import { formatDateTime, formatMoneyWithCurrency, formatPercent, formatQty } from "../../core/units";

type T = (key: string, values?: Record<string, unknown>) => string;

/** The catalogue's text of `key`, or `fallback` when no catalogue has it. */
function known(t: T, key: string, fallback: string): string {
  const text = t(key);
  return text === key ? fallback : text;
}

export function auditActionText(t: T, action: string): string {
  return known(t, `settings.audit_actions.${action}`, action);
}

export function auditEntityText(t: T, entity: string): string {
  return known(t, `settings.audit_entities.${entity}`, entity);
}

const MONEY = new Set(["price_sell", "price_cost", "total", "paid", "amount", "float", "expected", "counted", "diff", "unit_cost", "refund"]);
const QTY = new Set(["delta", "qty", "low_stock_threshold", "opening_qty", "stock_qty", "counted_qty"]);
const RATE = new Set(["vat_rate", "default_vat_bp"]);
const FLAG = new Set(["active", "enabled", "auto_print", "require_shift", "low_stock_alert", "warranty_printing"]);
/** Fields whose stored value is a code the catalogue has words for. */
const CODES: Record<string, string> = {
  reason: "products.reasons",
  role: "auth.roles",
  unit: "products.units",
  category: "expenses.categories",
  method: "pos.methods",
};
const TIMESTAMP = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z$/;

// First-strong isolates keep a number or a name in the other script in its
// own order inside the line, also where the line is a plain-text tooltip.
const isolate = (text: string) => `\u2068${text}\u2069`;

function valueText(t: T, lang: string, field: string, value: unknown): string {
  if (value === null || value === undefined || value === "") return "—";
  if (Array.isArray(value)) return String(value.length);
  if (typeof value === "object") return JSON.stringify(value);
  if (typeof value === "boolean" || (FLAG.has(field) && (value === 0 || value === 1))) {
    return t(value ? "common.yes" : "common.no");
  }
  if (typeof value === "number" && Number.isSafeInteger(value)) {
    if (MONEY.has(field)) return formatMoneyWithCurrency(value, lang);
    if (QTY.has(field)) return (field === "delta" && value > 0 ? "+" : "") + formatQty(value);
    if (RATE.has(field)) return formatPercent(value);
    return String(value);
  }
  if (typeof value === "string") {
    if (TIMESTAMP.test(value)) return formatDateTime(value);
    if (CODES[field]) return known(t, `${CODES[field]}.${value}`, value);
  }
  return String(value);
}

export interface AuditChange {
  field: string;
  /** The value before, for a change; absent for a value that was only recorded. */
  before?: string;
  after: string;
}

/** The stored change text as a list of fields with their values in words; the raw text when it is no JSON object. */
export function auditChanges(t: T, lang: string, diff: string | null): AuditChange[] | string {
  if (diff === null || diff === "") return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(diff);
  } catch {
    return diff;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return diff;
  return Object.entries(parsed).map(([key, value]) => {
    const field = known(t, `settings.audit_fields.${key}`, key);
    const pair = Array.isArray(value) && value.length === 2 && !key.startsWith("lines");
    return pair
      ? { field, before: valueText(t, lang, key, value[0]), after: valueText(t, lang, key, value[1]) }
      : { field, after: valueText(t, lang, key, value) };
  });
}

/** The arrow from the old value to the new one, pointing the way the line reads. */
export function changeArrow(lang: string): string {
  return lang === "en" ? "→" : "←";
}

/** The whole change on one line of plain text: "Sell price: 0.450 OMR → 0.500 OMR · Name: Tea". */
export function auditChangeLine(t: T, lang: string, diff: string | null): string {
  const changes = auditChanges(t, lang, diff);
  if (typeof changes === "string") return changes;
  const arrow = changeArrow(lang);
  return changes
    .map((c) => `${c.field}: ${c.before === undefined ? isolate(c.after) : `${isolate(c.before)} ${arrow} ${isolate(c.after)}`}`)
    .join(" · ");
}
