// Backups to a file, restores from a file or from a day's snapshot.
import { useRef, useState, type FormEvent } from "react";
import { MIN_BACKUP_PASSWORD } from "../../api";
import { formatDate } from "../../core/units";
import { chooseFile, ConfirmDialog, decideMode, Field, Ltr, snapshotHolds, useAction, useApp, useData, useSaveFile, useTexts, useToast } from "../../shell";
import { CopiesCard } from "./copies_card";
import type { SnapshotEntry } from "../../api";

const RELOAD_AFTER_MS = 800;

interface Pending {
  image: Uint8Array;
  /** The snapshot's day; none for a backup file. */
  day?: string;
}

export function BackupTab() {
  const { t, lang, errText } = useTexts();
  const { api, settings } = useApp();
  const toast = useToast();
  const { tellSaved } = useSaveFile();
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [restorePassword, setRestorePassword] = useState("");
  const [pending, setPending] = useState<Pending | null>(null);
  const backupField = useRef<HTMLDivElement>(null);
  const backup = useAction();
  const restoring = useAction();
  const { data: snapshots } = useData<SnapshotEntry[]>(() => api.snapshots(), [api], []);
  const shopName = String(settings.shop_name || settings.shop_name_ar || "");

  const makeBackup = (event: FormEvent) => {
    event.preventDefault();
    if (password.length < MIN_BACKUP_PASSWORD) return;
    if (password !== confirm) {
      toast(t("auth.mismatch"), "error");
      return;
    }
    void backup.act(async () => {
      try {
        const saved = await api.makeBackup({ password, shopName });
        tellSaved(saved.name, saved.path);
      } catch (err) {
        toast(errText(err), "error");
      }
    });
  };

  const fromFile = () =>
    restoring.act(async () => {
      try {
        const file = await chooseFile([".qantelbak"]);
        if (!file) return;
        setPending({ image: await api.openBackup({ file: file.bytes, password: restorePassword }) });
      } catch (err) {
        toast(errText(err), "error");
      }
    });

  const fromDay = (day: string) =>
    restoring.act(async () => {
      const image = await api.snapshotImage(day);
      if (image) setPending({ image, day });
    });

  const restore = (what: Pending) => {
    setPending(null);
    void restoring.act(async () => {
      try {
        await api.restore(what.image);
      } catch (err) {
        toast(errText(err), "error");
        return;
      }
      toast(t("settings.restore_done"), "info");
      await new Promise((r) => setTimeout(r, RELOAD_AFTER_MS));
      location.reload();
    });
  };

  return (
    <div className="card-grid two">
      <form className="settings-card" onSubmit={makeBackup} noValidate aria-labelledby="backup-title">
        <h2 id="backup-title">{t("settings.backup_now")}</h2>
        <p className="muted">{t("settings.backup_hint")}</p>
        <div ref={backupField}>
          <Field
            label={t("settings.backup_password")}
            // "≥ 8" kept left to right inside Arabic text.
            hint={`\u2066≥ ${MIN_BACKUP_PASSWORD}\u2069`}
            type="password"
            autoComplete="new-password"
            autoFocus
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </div>
        <Field
          label={t("auth.confirm_password")}
          type="password"
          autoComplete="new-password"
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <button
          type="submit"
          className="btn-gold"
          disabled={password.length < MIN_BACKUP_PASSWORD || backup.busy}
          aria-busy={backup.busy}
        >
          {t("settings.backup_now")}
        </button>
      </form>

      <section className="settings-card" aria-labelledby="restore-title">
        <h2 id="restore-title">{t("settings.restore")}</h2>
        <Field
          label={t("settings.backup_password")}
          type="password"
          autoComplete="off"
          value={restorePassword}
          onChange={(e) => setRestorePassword(e.target.value)}
        />
        <button
          type="button"
          className="btn-danger"
          disabled={restorePassword === "" || restoring.busy}
          aria-busy={restoring.busy}
          onClick={() => void fromFile()}
        >
          {t("settings.restore")} <Ltr>(.qantelbak)</Ltr>
        </button>
        {snapshots.length > 0 && (
          <>
            <hr />
            <h3>{t("settings.auto_snapshots", { n: snapshots.length })}</h3>
            <ul className="snapshot-list">
              {snapshots.map(({ day, label: holds }) => {
                const label = t("settings.snapshot_day", { day: formatDate(day, lang) });
                const what = snapshotHolds(t, holds);
                return (
                  <li key={day}>
                    <span className="snapshot-what">
                      <span>{label}</span>
                      {what && <small className="muted">{what}</small>}
                    </span>
                    <button
                      type="button"
                      className="btn-ghost"
                      aria-label={`${t("settings.restore")} · ${label}`}
                      disabled={restoring.busy}
                      onClick={() => void fromDay(day)}
                    >
                      {t("settings.restore")}
                    </button>
                  </li>
                );
              })}
            </ul>
          </>
        )}
      </section>
      {decideMode() === "host" && <CopiesCard />}

      {pending && (
        <ConfirmDialog
          danger
          yes={t("settings.restore")}
          message={
            <>
              <p>{t("settings.restore_warn")}</p>
              <p>
                {pending.day
                  ? t("settings.snapshot_warn", { day: formatDate(pending.day, lang) })
                  : t("settings.restore_replaces")}
              </p>
              <p>{t("settings.restore_devices")}</p>
            </>
          }
          extra={
            <button
              type="button"
              className="btn-gold"
              onClick={() => {
                setPending(null);
                backupField.current?.querySelector("input")?.focus();
              }}
            >
              {t("settings.backup_first")}
            </button>
          }
          onYes={() => restore(pending)}
          onNo={() => setPending(null)}
        />
      )}
    </div>
  );
}
