// Sign-in with user name and password.
import { useRef, useState } from "react";
import type { Actor } from "../core/base/roles";
import { AuthFrame } from "./auth_frame";
import { Field, FormError, Spinner } from "./form_parts";
import { useFormSubmit } from "./form_submit";
import { useTexts } from "./language";
import type { Station } from "./station";

export function SignInScreen({
  station,
  onSignedIn,
  onSupport,
}: {
  station: Station;
  onSignedIn: (user: Actor) => void;
  /** Shown on the main station only. */
  onSupport?: () => void;
}) {
  const { t } = useTexts();
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const passwordBox = useRef<HTMLDivElement>(null);

  const { busy, error, setError, submit } = useFormSubmit(
    async () => {
      const result = await station.signIn(username, password);
      if (result.ok) {
        onSignedIn(result.user);
        return true;
      }
      setError(result.reason === "locked" ? t("auth.locked", { minutes: result.minutes }) : t("auth.invalid"));
      return false;
    },
    {
      onFailed: () => {
        setPassword("");
        passwordBox.current?.querySelector("input")?.focus();
      },
    },
  );

  return (
    <AuthFrame>
      <form className="auth-form" onSubmit={submit}>
        <h1>{t("auth.login")}</h1>
        <Field
          label={t("auth.username")}
          required
          ltr
          autoFocus
          value={username}
          onChange={(e) => setUsername(e.target.value)}
          name="username"
          autoComplete="username"
        />
        <div ref={passwordBox}>
          <Field
            label={t("auth.password")}
            type="password"
            required
            value={password}
            onChange={(e) => setPassword(e.target.value)}
            name="password"
            autoComplete="current-password"
          />
        </div>
        <FormError>{error}</FormError>
        <button type="submit" className="btn-gold btn-block" disabled={busy}>
          {busy && <Spinner />}
          {t("auth.login")}
        </button>
        {onSupport && (
          <button type="button" className="link-btn" onClick={onSupport}>
            {t("auth.support_login")}
          </button>
        )}
      </form>
    </AuthFrame>
  );
}
