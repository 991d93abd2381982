// The automatic copies off this PC: the folder (chosen in the host's own
// folder dialog), the copies' password (kept by the host, protected), the
// last copy's time and place, and a copy made now.
import { useState, type FormEvent } from "react";
import { MIN_BACKUP_PASSWORD, type CopiesStatus } from "../../api";
import { formatDateTime } from "../../core/units";
import { Field, Ltr, useAction, useApp, useData, useTexts, useToast } from "../../shell";

export function CopiesCard() {
  const { t, errText } = useTexts();
  const { api } = useApp();
  const toast = useToast();
  const { data: loaded } = useData<CopiesStatus | null>(() => api.copiesStatus(), [api], null);
  const [changed, setChanged] = useState<CopiesStatus | null>(null);
  const status = changed ?? loaded;
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const working = useAction();

  const run = (work: () => Promise<CopiesStatus>, done?: string) =>
    void working.act(async () => {
      try {
        const next = await work();
        setChanged(next);
        if (done) toast(done);
      } catch (err) {
        toast(errText(err), "error");
      }
    });

  const savePassword = (event: FormEvent) => {
    event.preventDefault();
    if (password.length < MIN_BACKUP_PASSWORD) return;
    if (password !== confirm) {
      toast(t("auth.mismatch"), "error");
      return;
    }
    run(async () => {
      const next = await api.setCopiesPassword(password);
      setPassword("");
      setConfirm("");
      return next;
    }, t("common.saved"));
  };

  const last = status?.last;
  const failure = status?.failure;
  return (
    <section className="settings-card copies-card" aria-labelledby="copies-title" aria-busy={working.busy}>
      <h2 id="copies-title">{t("copies.title")}</h2>
      <p className="muted">{t("copies.hint")}</p>
      <div className="copies-place">
        <span className="field-label">{t("copies.folder")}</span>
        <span className="copies-folder">{status?.folder ? <Ltr>{status.folder}</Ltr> : t("copies.no_folder")}</span>
        <button
          type="button"
          className="btn-ghost"
          disabled={working.busy}
          onClick={() => run(() => api.chooseCopiesFolder({ title: t("copies.dialog_title"), accept: t("copies.dialog_accept") }))}
        >
          {t("copies.choose")}
        </button>
      </div>
      <form className="copies-password" onSubmit={savePassword} noValidate>
        <p className="muted">{t(status?.password ? "copies.password_kept" : "copies.password_missing")}</p>
        <Field
          label={t("copies.password")}
          hint={`\u2066≥ ${MIN_BACKUP_PASSWORD}\u2069`}
          type="password"
          autoComplete="new-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <Field label={t("copies.confirm")} type="password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        <button type="submit" className="btn-ghost" disabled={password.length < MIN_BACKUP_PASSWORD || working.busy}>
          {t("copies.save_password")}
        </button>
      </form>
      <p className="copies-last" role="status">
        {last
          ? t("copies.last", { at: `\u2066${formatDateTime(last.at)}\u2069`, file: `\u2066${last.file}\u2069`, folder: `\u2066${last.folder}\u2069` })
          : t("copies.none")}
      </p>
      {failure && (
        <p className="copies-failed form-error" role="alert">
          {t("copies.failed", { at: `\u2066${formatDateTime(failure.at)}\u2069`, error: `\u2066${failure.error}\u2069` })}
        </p>
      )}
      <button
        type="button"
        className="btn-gold"
        disabled={!status?.folder || !status.password || working.busy}
        aria-busy={working.busy}
        onClick={() => run(() => api.makeCopyNow())}
      >
        {t("copies.copy_now")}
      </button>
    </section>
  );
}
