// The vendor's support sign-in: a request code to read out, and the signed reply.
import { useCallback, useEffect, useState } from "react";
import type { Actor } from "../core/base/roles";
import { AuthFrame } from "./auth_frame";
import { FormError, Spinner } from "./form_parts";
import { useFormSubmit } from "./form_submit";
import { Icon } from "./icons";
import { useTexts } from "./language";
import { Ltr } from "./ltr";
import type { Station, SupportChallenge } from "./station";

export function SupportSignInScreen({
  station,
  onSignedIn,
  onBack,
}: {
  station: Station;
  onSignedIn: (user: Actor) => void;
  onBack: () => void;
}) {
  const { t, errText } = useTexts();
  const [challenge, setChallenge] = useState<SupportChallenge | null>(null);
  const [reply, setReply] = useState("");
  const [copied, setCopied] = useState(false);
  const { busy, error, setError, submit } = useFormSubmit(
    async () => {
      onSignedIn(await station.supportSignIn!(challenge!, reply));
      return true;
    },
    { ready: () => challenge !== null && reply.trim() !== "" },
  );

  const fresh = useCallback(async () => {
    setError("");
    setCopied(false);
    try {
      setChallenge(await station.supportChallenge!());
    } catch (err) {
      setError(errText(err));
    }
  }, [station, errText, setError]);

  useEffect(() => {
    void fresh();
    // A fresh code only when the screen opens, not on every language switch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const copy = async () => {
    if (!challenge) return;
    try {
      await navigator.clipboard.writeText(challenge.text);
      setCopied(true);
    } catch {
      // No clipboard access: the code stays selectable.
    }
  };

  return (
    <AuthFrame wide>
      <form className="auth-form" onSubmit={submit}>
        <h1>{t("auth.support_login")}</h1>
        <p className="auth-sub">{t("auth.support_steps")}</p>
        <div className="field">
          <span className="label">{t("auth.support_challenge")}</span>
          <div className="code-box">
            <Ltr className="code-text">{challenge?.text ?? "…"}</Ltr>
            <button type="button" className="btn-ghost" onClick={copy} disabled={!challenge}>
              <Icon name="copy" size={18} />
              {copied ? t("common.copied") : t("common.copy")}
            </button>
          </div>
        </div>
        <div className="field">
          <label htmlFor="support-reply">{t("auth.support_response")}</label>
          <textarea
            id="support-reply"
            dir="ltr"
            lang="en"
            className="mono"
            rows={4}
            spellCheck={false}
            value={reply}
            onChange={(e) => setReply(e.target.value)}
          />
        </div>
        <FormError>{error}</FormError>
        <button type="submit" className="btn-gold btn-block" disabled={busy || reply.trim() === "" || !challenge}>
          {busy && <Spinner />}
          {t("auth.support_enter")}
        </button>
        <div className="auth-links">
          <button type="button" className="link-btn" onClick={onBack}>
            {t("auth.back_to_login")}
          </button>
          <button type="button" className="link-btn" onClick={() => void fresh()}>
            {t("auth.support_new")}
          </button>
        </div>
      </form>
    </AuthFrame>
  );
}
