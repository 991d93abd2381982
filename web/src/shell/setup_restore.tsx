// On the first-run setup screen: a shop moving to this PC comes back from its
// backup file instead of being set up anew. The page then starts again on the
// restored shop, whose users sign in as before.
import { useState } from "react";
import { chooseFile } from "./files";
import { Field, FormError, Spinner } from "./form_parts";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { Ltr } from "./ltr";
import type { Station } from "./station";

/** How long "restored" stays on screen before the page starts again. */
export const RESTART_AFTER_MS = 800;

export function SetupRestore({ station, onBack, reload = () => location.reload() }: { station: Station; onBack: () => void; reload?: () => void }) {
  const { t, errText } = useTexts();
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const [error, setError] = useState("");

  const restore = async () => {
    if (busy || !station.restoreAtSetup) return;
    setBusy(true);
    setError("");
    try {
      const file = await chooseFile([".qantelbak"]);
      if (file) {
        await station.restoreAtSetup(file.bytes, password);
        setDone(true);
        setTimeout(reload, RESTART_AFTER_MS);
        return;
      }
    } catch (err) {
      setError(errText(err));
    }
    setBusy(false);
  };

  return (
    <section className="setup-restore" aria-labelledby="setup-restore-title" aria-busy={busy}>
      <h1 id="setup-restore-title">{t("setup_restore.title")}</h1>
      <p className="auth-sub">{t("setup_restore.hint")}</p>
      <Field
        label={t("setup_restore.password")}
        type="password"
        name="restore-password"
        autoComplete="off"
        autoFocus
        value={password}
        onChange={(e) => setPassword(e.target.value)}
        disabled={busy}
      />
      <button type="button" className="btn-gold btn-block" disabled={busy || password === ""} onClick={() => void restore()}>
        {busy ? <Spinner /> : <Icon name="upload" size={18} />}
        {t("setup_restore.choose")} <Ltr>(.qantelbak)</Ltr>
      </button>
      {busy && (
        <p className="recovery-note" role="status">
          {t(done ? "setup_restore.done" : "setup_restore.restoring")}
        </p>
      )}
      <FormError>{error}</FormError>
      <button type="button" className="link-btn" disabled={busy} onClick={onBack}>
        {t("setup_restore.back")}
      </button>
    </section>
  );
}
