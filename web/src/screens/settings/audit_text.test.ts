// The audit log's words: every action and entity the services write, in both
// languages, and stored change texts read as "field: old → new".
import { describe, expect, it } from "vitest";
import { ar } from "../../i18n/ar";
import { createI18n, translate } from "../../i18n/i18n";
import { auditActionText, auditChangeLine, auditEntityText } from "./audit_text";

const texts = (lang: "ar" | "en") => {
  const i18n = createI18n(lang);
  return (key: string, values?: Record<string, unknown>) => translate(i18n, key, values);
};
const plain = (line: string) => line.replace(/[\u2068\u2069]/g, "");

// Every action and entity written by the services, the LAN handler, the
// persistence layer and the migrations (grep writeAudit).
const ACTIONS = ["create", "update", "delete", "adjust", "void", "return", "login", "logout", "lockout", "login_failed", "support_login", "support_failed", "shift_open", "shift_close", "revoke", "backup", "restore", "reset", "drawer_in", "drawer_out", "drawer_open"];
const ENTITIES = ["product", "category", "stock", "invoice", "purchase", "expense", "customer", "supplier", "user", "shift", "settings", "device", "lan", "database", "balances"];

describe("audit actions and entities", () => {
  it.each(["ar", "en"] as const)("each has words of its own in %s, never the stored code", (lang) => {
    const t = texts(lang);
    for (const action of ACTIONS) expect(auditActionText(t, action), action).not.toBe(action);
    for (const entity of ENTITIES) expect(auditEntityText(t, entity), entity).not.toBe(entity);
    const words = ACTIONS.map((a) => auditActionText(t, a));
    expect(new Set(words).size).toBe(words.length);
  });

  it("shows a code no catalogue knows as it is stored", () => {
    const t = texts("ar");
    expect(auditActionText(t, "till_rebooted")).toBe("till_rebooted");
    expect(auditEntityText(t, "drawer")).toBe("drawer");
  });

  it("names shift_open and login_failed in Arabic as the catalogue says", () => {
    const t = texts("ar");
    expect(auditActionText(t, "shift_open")).toBe(ar.settings.audit_actions.shift_open);
    expect(auditActionText(t, "login_failed")).toBe(ar.settings.audit_actions.login_failed);
  });
});

describe("audit changes", () => {
  it.each([
    ["a price change in rial", "en", '{"price_sell":[450,500]}', "Sell price: OMR 0.450 → OMR 0.500"],
    ["the same in Arabic, the arrow pointing the way it reads", "ar", '{"price_sell":[450,500]}', "سعر البيع: 0.450 ر.ع. ← 0.500 ر.ع."],
    ["a stock change with its reason in words", "en", '{"delta":5000,"reason":"waste","note":null}', "Change: +5 · Reason: Waste · Note: —"],
    ["a product switched off", "en", '{"active":[1,0]}', "Active: Yes → No"],
    ["a VAT setting", "en", '{"default_vat_bp":[500,0]}', "Default VAT: 5% → 0%"],
    ["a new sale", "en", '{"number":"INV-20250301-000042","total":12300}', "Number: INV-20250301-000042 · Total: OMR 12.300"],
    ["a role change", "ar", '{"role":["cashier","manager"]}', "الدور: عامل ← مدير المحل"],
    ["a lock-out time in shop time", "en", '{"until":"2025-03-01T08:15:00.000Z"}', "Until: 2025-03-01 12:15"],
    ["a deleted purchase's lines counted", "en", '{"number":"PO-1","lines":[{"a":1},{"a":2}]}', "Number: PO-1 · Lines: 2"],
    ["a shift closed short", "en", '{"expected":10000,"counted":9500,"diff":-500}', "Expected cash: OMR 10.000 · Counted cash: OMR 9.500 · Difference: OMR -0.500"],
    ["a field no catalogue knows keeps its name", "en", '{"drawer":"open"}', "drawer: open"],
    ["a text that is no JSON stays as stored", "en", "not json", "not json"],
    ["no change text", "en", null, ""],
  ] as const)("%s", (_, lang, diff, line) => {
    expect(plain(auditChangeLine(texts(lang), lang, diff))).toBe(line);
  });

  it("isolates each value, so a number keeps its order inside an Arabic line", () => {
    expect(auditChangeLine(texts("ar"), "ar", '{"price_sell":[450,500]}')).toBe("سعر البيع: \u20680.450 ر.ع.\u2069 ← \u20680.500 ر.ع.\u2069");
  });
});
