// In place of the application when the stored database cannot be opened: what
// happened in plain words, and the way back from a day snapshot or a backup
// file. The damaged files are set aside, never deleted, and the screen says where.
import { useEffect, useState } from "react";
import {
  decryptBackup,
  isDatabaseImage,
  listSnapshots,
  loadSnapshot,
  recoverDatabase,
  type KeptFiles,
  type SnapshotEntry,
} from "../core/persist";
import { formatDate } from "../core/units";
import { AuthFrame } from "./auth_frame";
import { Dialog } from "./dialog";
import { chooseFile } from "./files";
import { Field, FormError, Spinner } from "./form_parts";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { Ltr } from "./ltr";
import { snapshotHolds } from "./snapshot_label";

export type StartFailure = "foreign" | "damaged" | "unreadable" | "memory" | "failed";

// The host's sentence: the page matches on it, people read `auth.recovery.foreign`.
const HOST_DAMAGED = "database file is damaged or belongs to another Windows user";

/** What the failure's message says happened, from the host's texts and the database engine's. */
export function startFailure(message: string): StartFailure {
  if (message.includes(HOST_DAMAGED)) return "foreign";
  if (/not a database|malformed|corrupt|database image|file is encrypted/i.test(message)) return "damaged";
  if (/(^|: )io: /.test(message)) return "unreadable";
  if (/out of memory|array buffer allocation|memory access out of bounds/i.test(message)) return "memory";
  return "failed";
}

/**
 * The days whose snapshot can be read, newest first, growing as each is
 * checked (one at a time: a large shop's images are never all in memory at
 * once); `checking` until the last one is done.
 */
function useReadableSnapshots(): { days: SnapshotEntry[]; checking: boolean } {
  const [found, setFound] = useState<{ days: SnapshotEntry[]; checking: boolean }>({ days: [], checking: true });
  useEffect(() => {
    let live = true;
    (async () => {
      for (const entry of await listSnapshots()) {
        const image = await loadSnapshot(entry.day).catch(() => undefined);
        if (!live) return;
        if (image && isDatabaseImage(image)) setFound((f) => ({ ...f, days: [...f.days, entry] }));
      }
    })()
      .catch((err: unknown) => console.error(err))
      .finally(() => live && setFound((f) => ({ ...f, checking: false })));
    return () => {
      live = false;
    };
  }, []);
  return found;
}

export function RecoveryScreen({ message, onContinue }: { message: string; onContinue: () => void }) {
  const { t, lang, errText } = useTexts();
  const { days, checking } = useReadableSnapshots();
  const [password, setPassword] = useState("");
  const [asked, setAsked] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [kept, setKept] = useState<KeptFiles | null>(null);
  const dayText = (day: string) => t("auth.recovery.snapshot_day", { day: formatDate(day, lang) });

  /** One restore at a time; `image` gives nothing when the person backed out. */
  const recover = async (image: () => Promise<Uint8Array | null>) => {
    if (busy) return;
    setBusy(true);
    setError("");
    try {
      const chosen = await image();
      if (chosen) setKept(await recoverDatabase(chosen));
    } catch (err) {
      setError(errText(err));
    }
    setBusy(false);
  };

  const fromSnapshot = (day: string) =>
    recover(async () => {
      const image = await loadSnapshot(day);
      if (!image) throw new Error(`no snapshot for ${day}`);
      return image;
    });

  const fromBackup = () =>
    recover(async () => {
      const file = await chooseFile([".qantelbak"]);
      return file && decryptBackup(file.bytes, password);
    });

  if (kept) {
    return (
      <AuthFrame wide>
        <div className="auth-form recovery" role="status">
          <h1>{t("auth.recovery.done")}</h1>
          {kept.files.length > 0 && (
            <>
              <p>{t(kept.folder.startsWith("IndexedDB") ? "auth.recovery.kept_browser" : "auth.recovery.kept")}</p>
              <p className="recovery-path">
                <Ltr className="mono">{kept.folder}</Ltr>
              </p>
              <ul className="recovery-files">
                {kept.files.map((name) => (
                  <li key={name}>
                    <Ltr className="mono">{name}</Ltr>
                  </li>
                ))}
              </ul>
            </>
          )}
          <button type="button" className="btn-gold btn-block" onClick={onContinue} autoFocus>
            {t("auth.recovery.continue")}
          </button>
        </div>
      </AuthFrame>
    );
  }

  return (
    <AuthFrame wide>
      <div className="auth-form recovery" aria-busy={busy}>
        <h1>{t("auth.recovery.title")}</h1>
        <p className="recovery-what" role="alert">
          {t(`auth.recovery.${startFailure(message)}`)} {t("auth.recovery.nothing_deleted")}
        </p>
        <details className="recovery-details">
          <summary>{t("common.details")}</summary>
          <pre dir="ltr">{message}</pre>
        </details>

        <section className="recovery-part" aria-labelledby="recovery-snapshots">
          <h2 id="recovery-snapshots">{t("auth.recovery.snapshots")}</h2>
          {days.length > 0 && (
            <ul className="recovery-days">
              {days.map(({ day, label }) => {
                const holds = snapshotHolds(t, label);
                return (
                  <li key={day}>
                    <button type="button" className="btn-ghost recovery-day" disabled={busy} onClick={() => setAsked(day)}>
                      <Icon name="upload" size={18} />
                      <span className="recovery-day-text">
                        <span>{dayText(day)}</span>
                        {holds && <small>{holds}</small>}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          {checking ? (
            <p className="recovery-note" aria-busy="true">
              <Spinner /> {t("auth.recovery.checking")}
            </p>
          ) : (
            days.length === 0 && <p className="recovery-note">{t("auth.recovery.no_snapshots")}</p>
          )}
        </section>

        <section className="recovery-part" aria-labelledby="recovery-backup">
          <h2 id="recovery-backup">{t("auth.recovery.backup")}</h2>
          <Field
            label={t("auth.recovery.backup_password")}
            type="password"
            name="backup-password"
            autoComplete="off"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          <button type="button" className="btn-gold btn-block" disabled={busy || password === ""} onClick={fromBackup}>
            {busy ? <Spinner /> : <Icon name="upload" size={18} />}
            {t("auth.recovery.choose_backup")}
          </button>
        </section>

        {busy && (
          <p className="recovery-note" aria-live="polite">
            <Spinner /> {t("auth.recovery.restoring")}
          </p>
        )}
        <FormError>{error}</FormError>
        <button type="button" className="link-btn" disabled={busy} onClick={onContinue}>
          {t("common.retry")}
        </button>
      </div>
      {asked && (
        <Dialog
          title={t("auth.recovery.snapshots")}
          size="sm"
          onClose={() => setAsked(null)}
          footer={
            <>
              <button type="button" className="btn-ghost" onClick={() => setAsked(null)}>
                {t("common.cancel")}
              </button>
              <button
                type="button"
                className="btn-gold"
                data-autofocus
                onClick={() => {
                  const day = asked;
                  setAsked(null);
                  void fromSnapshot(day);
                }}
              >
                {t("common.confirm")}
              </button>
            </>
          }
        >
          <p>{t("auth.recovery.confirm_snapshot", { day: formatDate(asked, lang) })}</p>
        </Dialog>
      )}
    </AuthFrame>
  );
}
