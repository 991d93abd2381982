// The shop's own e-mail account, through which the host sends the daily
// summary to the manager's address: the server, its security, the user and
// the sender (shop settings), the app password (kept by the host, protected),
// a test e-mail and the time of the last summary sent.
import { useState, type FormEvent } from "react";
import type { MailState } from "../../api";
import { formatDate, formatDateTime } from "../../core/units";
import { Choice, Field, useAction, useApp, useData, useTexts, useToast } from "../../shell";

const SECURITIES = ["starttls", "tls"] as const;
type Security = (typeof SECURITIES)[number];

export function MailTab() {
  const { t, lang, errText } = useTexts();
  const { api, settings: s, run } = useApp();
  const toast = useToast();
  const { data: loaded } = useData<MailState | null>(() => api.mailState(), [api], null);
  const [state, setState] = useState<MailState | null>(null);
  const mail = state ?? loaded;
  const [form, setForm] = useState(() => ({
    mail_host: String(s.mail_host ?? ""),
    mail_port: String(s.mail_port ?? 587),
    mail_security: (s.mail_security === "tls" ? "tls" : "starttls") as Security,
    mail_user: String(s.mail_user ?? ""),
    mail_from: String(s.mail_from ?? ""),
  }));
  const [password, setPassword] = useState("");
  const saving = useAction();
  const text = (key: Exclude<keyof typeof form, "mail_security">) => ({
    value: form[key],
    onChange: (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value })),
  });

  const save = (event: FormEvent) => {
    event.preventDefault();
    const port = /^\d+$/.test(form.mail_port.trim()) ? Number(form.mail_port.trim()) : -1;
    void saving.act(() =>
      run((a) => a.saveSettings({ ...form, mail_host: form.mail_host.trim(), mail_user: form.mail_user.trim(), mail_from: form.mail_from.trim(), mail_port: port }), t("common.saved")),
    );
  };

  const act = (work: () => Promise<void>) =>
    void saving.act(async () => {
      try {
        await work();
      } catch (err) {
        toast(errText(err), "error");
      }
    });

  const to = String(s.manager_email ?? "");
  return (
    <div className="card-grid two">
      <form className="settings-card settings-grid mail-account" onSubmit={save} noValidate aria-labelledby="mail-title">
        <h2 id="mail-title" className="field-wide">{t("mail_tab.title")}</h2>
        <p className="muted field-wide">{t("mail_tab.hint")}</p>
        <Field label={t("mail_tab.host")} ltr placeholder="smtp.gmail.com" {...text("mail_host")} />
        <Field label={t("mail_tab.port")} ltr inputMode="numeric" {...text("mail_port")} />
        <Choice
          label={t("mail_tab.security")}
          value={form.mail_security}
          options={SECURITIES.map((value) => ({ value, label: t(`mail_tab.security_${value}`) }))}
          onChange={(value) => setForm((f) => ({ ...f, mail_security: value, mail_port: value === "tls" ? "465" : "587" }))}
        />
        <Field label={t("mail_tab.user")} ltr autoComplete="off" {...text("mail_user")} />
        <Field label={t("mail_tab.from")} ltr type="email" {...text("mail_from")} />
        <p className="muted field-wide">{to ? t("mail_tab.to", { to: `\u2066${to}\u2069` }) : t("mail_tab.no_to")}</p>
        <div className="settings-actions">
          <button type="submit" className="btn-gold" disabled={saving.busy}>
            {t("common.save")}
          </button>
        </div>
      </form>

      <section className="settings-card mail-password" aria-labelledby="mail-password-title" aria-busy={saving.busy}>
        <h2 id="mail-password-title">{t("mail_tab.password_title")}</h2>
        <p className="muted">{t(mail?.password ? "mail_tab.password_kept" : "mail_tab.password_missing")}</p>
        <Field label={t("mail_tab.password")} type="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
        <button
          type="button"
          className="btn-ghost"
          disabled={password === "" || saving.busy}
          onClick={() =>
            act(async () => {
              setState(await api.setMailPassword(password));
              setPassword("");
              toast(t("common.saved"));
            })
          }
        >
          {t("mail_tab.save_password")}
        </button>
        <hr />
        <p className="mail-last" role="status">
          {mail?.lastSent
            ? t("mail_tab.last_sent", { day: formatDate(mail.lastSent.day, lang), at: `\u2066${formatDateTime(mail.lastSent.at)}\u2069` })
            : t("mail_tab.never_sent")}
        </p>
        <button
          type="button"
          className="btn-gold"
          disabled={saving.busy}
          aria-busy={saving.busy}
          onClick={() =>
            act(async () => {
              await api.sendTestMail();
              toast(t("mail_tab.test_sent", { to: `\u2066${to}\u2069` }));
            })
          }
        >
          {t("mail_tab.send_test")}
        </button>
      </section>
    </div>
  );
}
