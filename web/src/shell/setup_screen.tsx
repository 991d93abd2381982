// First-run setup on the main station: the shop manager and the shop's name
// and e-mail, or the shop's backup when it moves here from another PC.
import { useState } from "react";
import { AuthFrame } from "./auth_frame";
import { Field, FormError, Spinner } from "./form_parts";
import { Icon } from "./icons";
import { useFormSubmit } from "./form_submit";
import { useTexts } from "./language";
import { summaryIsSent } from "../api";
import { SetupRestore } from "./setup_restore";
import type { Station } from "./station";

export function SetupScreen({ station, onDone }: { station: Station; onDone: () => void }) {
  const { t } = useTexts();
  const [restoring, setRestoring] = useState(false);
  const [form, setForm] = useState({ shop: "", email: "", display: "", username: "", password: "", confirm: "" });
  const set = (name: keyof typeof form) => (e: { target: { value: string } }) =>
    setForm((f) => ({ ...f, [name]: e.target.value }));

  const { busy, error, submit } = useFormSubmit(
    async () => {
      await station.setup!({
        username: form.username,
        display_name: form.display,
        password: form.password,
        shopName: form.shop,
        managerEmail: form.email,
      });
      onDone();
      return true;
    },
    { ready: () => form.password === form.confirm || t("auth.mismatch") },
  );

  if (restoring) {
    return (
      <AuthFrame wide>
        <div className="auth-form">
          <SetupRestore station={station} onBack={() => setRestoring(false)} />
        </div>
      </AuthFrame>
    );
  }

  return (
    <AuthFrame wide>
      <form className="auth-form" onSubmit={submit} noValidate={false}>
        <h1>{t("auth.setup_title")}</h1>
        <p className="auth-sub">{t("auth.setup_sub")}</p>
        {station.restoreAtSetup && (
          <button type="button" className="btn-ghost btn-block setup-restore-open" onClick={() => setRestoring(true)}>
            <Icon name="upload" size={18} />
            {t("setup_restore.open")}
          </button>
        )}
        <Field label={t("auth.shop_name")} value={form.shop} onChange={set("shop")} autoFocus name="shop" />
        <Field
          label={t("auth.manager_email")}
          hint={t(summaryIsSent({}) ? "auth.manager_email_hint" : "auth.manager_email_hint_unset")}
          type="email"
          required
          ltr
          value={form.email}
          onChange={set("email")}
          name="email"
          autoComplete="email"
        />
        <div className="field-row">
          <Field label={t("auth.display_name")} value={form.display} onChange={set("display")} name="display" />
          <Field
            label={t("auth.username")}
            required
            ltr
            value={form.username}
            onChange={set("username")}
            name="username"
            autoComplete="username"
          />
        </div>
        <div className="field-row">
          <Field
            label={t("auth.password")}
            hint={t("auth.min_chars")}
            type="password"
            required
            value={form.password}
            onChange={set("password")}
            name="password"
            autoComplete="new-password"
          />
          <Field
            label={t("auth.confirm_password")}
            type="password"
            required
            value={form.confirm}
            onChange={set("confirm")}
            name="confirm"
            autoComplete="new-password"
          />
        </div>
        <FormError>{error}</FormError>
        <button type="submit" className="btn-gold btn-block" disabled={busy}>
          {busy && <Spinner />}
          {t("auth.create_manager")}
        </button>
      </form>
    </AuthFrame>
  );
}
