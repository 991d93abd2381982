// The shop's profile and selling rules.
import { useState, type FormEvent } from "react";
import { CheckBox, Choice, Field, TextArea, useAction, useApp, useTexts } from "../../shell";
import { summaryIsSent } from "../../api";
import { vatTextToBp } from "./settings_tabs";

/** A typed whole number, or -1 (which the settings refuse as invalid). */
const wholeNumber = (text: string) => (/^\d+$/.test(text.trim()) ? Number(text.trim()) : -1);

export function ShopTab() {
  const { t } = useTexts();
  const { settings, run } = useApp();
  const s = settings;
  const [form, setForm] = useState(() => ({
    shop_name_ar: String(s.shop_name_ar ?? ""),
    shop_name: String(s.shop_name ?? ""),
    shop_phone: String(s.shop_phone ?? ""),
    vat_number: String(s.vat_number ?? ""),
    shop_address: String(s.shop_address ?? ""),
    receipt_footer: String(s.receipt_footer ?? ""),
    vat: String(Number(s.default_vat_bp ?? 0) / 100),
    owner_whatsapp: String(s.owner_whatsapp ?? ""),
    manager_email: String(s.manager_email ?? ""),
    expiry: String(s.expiry_alert_days ?? ""),
    require_shift: Boolean(s.require_shift),
    low_stock_alert: Boolean(s.low_stock_alert),
    names_in_ui_language: Boolean(s.names_in_ui_language),
    receipt_item_names: String(s.receipt_item_names ?? "ar"),
    scanner_min_length: String(s.scanner_min_length ?? ""),
    scanner_max_gap_ms: String(s.scanner_max_gap_ms ?? ""),
  }));
  const { busy, act } = useAction();
  const set = (key: keyof typeof form) => (value: string | boolean) => setForm((f) => ({ ...f, [key]: value }));
  const text = (key: keyof typeof form) => ({
    value: form[key] as string,
    onChange: (e: { target: { value: string } }) => set(key)(e.target.value),
  });

  const save = (event: FormEvent) => {
    event.preventDefault();
    void act(() =>
      run(
        (api) =>
          api.saveSettings({
            shop_name: form.shop_name,
            shop_name_ar: form.shop_name_ar,
            shop_phone: form.shop_phone,
            shop_address: form.shop_address,
            vat_number: form.vat_number,
            receipt_footer: form.receipt_footer,
            require_shift: form.require_shift,
            low_stock_alert: form.low_stock_alert,
            names_in_ui_language: form.names_in_ui_language,
            receipt_item_names: form.receipt_item_names,
            owner_whatsapp: form.owner_whatsapp,
            manager_email: form.manager_email,
            default_vat_bp: vatTextToBp(form.vat),
            expiry_alert_days: wholeNumber(form.expiry),
            scanner_min_length: wholeNumber(form.scanner_min_length),
            scanner_max_gap_ms: wholeNumber(form.scanner_max_gap_ms),
          }),
        t("common.saved"),
      ),
    );
  };

  return (
    <form className="settings-card settings-grid" onSubmit={save} noValidate>
      <Field label={t("settings.shop_name_ar")} dir="rtl" {...text("shop_name_ar")} />
      <Field label={t("settings.shop_name_en")} ltr {...text("shop_name")} />
      <Field label={t("common.phone")} ltr inputMode="tel" {...text("shop_phone")} />
      <Field label={t("settings.vat_number")} ltr {...text("vat_number")} />
      <TextArea label={t("common.address")} {...text("shop_address")} />
      <TextArea label={t("settings.receipt_footer")} {...text("receipt_footer")} />
      <Field label={t("settings.default_vat")} ltr inputMode="decimal" {...text("vat")} />
      <Field
        label={t("settings.owner_whatsapp")}
        hint={t("settings.owner_whatsapp_hint")}
        ltr
        type="tel"
        inputMode="tel"
        placeholder="9XXXXXXX"
        {...text("owner_whatsapp")}
      />
      <Field
        label={t("settings.manager_email")}
        hint={t(summaryIsSent(s) ? "settings.manager_email_hint" : "settings.manager_email_hint_unset")}
        ltr
        type="email"
        value={form.manager_email}
        onChange={(e) => set("manager_email")(e.target.value.trim())}
      />
      <Field label={t("settings.expiry_days")} ltr inputMode="numeric" {...text("expiry")} />
      <CheckBox label={t("settings.require_shift")} checked={form.require_shift} onChange={set("require_shift")} />
      <CheckBox label={t("settings.low_stock_alert")} checked={form.low_stock_alert} onChange={set("low_stock_alert")} />
      <CheckBox label={t("settings.names_in_ui_language")} checked={form.names_in_ui_language} onChange={set("names_in_ui_language")} />
      <Choice
        label={t("settings.receipt_item_names")}
        value={form.receipt_item_names}
        options={(["ar", "en", "both"] as const).map((value) => ({ value, label: t(`settings.receipt_names.${value}`) }))}
        onChange={set("receipt_item_names")}
      />
      <Field label={t("settings.scanner_min_length")} hint={t("settings.scanner_hint")} ltr inputMode="numeric" {...text("scanner_min_length")} />
      <Field label={t("settings.scanner_max_gap_ms")} ltr inputMode="numeric" {...text("scanner_max_gap_ms")} />
      <div className="settings-actions">
        <button type="submit" className="btn-gold" disabled={busy} aria-busy={busy}>
          {t("common.save")}
        </button>
      </div>
    </form>
  );
}
