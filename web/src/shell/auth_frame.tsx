// The frame of setup, sign-in, support sign-in and pairing: a card centred on
// the dark background, the logo and the gold name above, the language below.
import type { ReactNode } from "react";
import { useTexts } from "./language";
import { Logo } from "./logo";

export function AuthFrame({ children, wide }: { children: ReactNode; wide?: boolean }) {
  const { t, lang, setLang } = useTexts();
  return (
    <div className="auth-bg">
      <div className={wide ? "auth-card auth-wide" : "auth-card"}>
        <div className="auth-brand">
          <Logo size={76} />
          <div className="auth-name">{t("app.name")}</div>
        </div>
        {children}
      </div>
      <button type="button" className="auth-lang" onClick={() => setLang(lang === "ar" ? "en" : "ar")}>
        {lang === "ar" ? "English" : "العربية"}
      </button>
    </div>
  );
}
