// The active language for the whole page: texts, the page's lang and direction,
// and the stored choice.
import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { I18nextProvider } from "react-i18next";
import { createI18n, errorText, translate, translateList, type Lang, type Values } from "../i18n";
import { hostBridge, invokeHost } from "../core/persist/host_bridge";
import { readLang, storeLang } from "./prefs";

export interface Texts {
  lang: Lang;
  /** The text of a key in the active language, placeholders filled. */
  t: (key: string, values?: Values) => string;
  /** A list key (help steps). */
  list: (key: string) => string[];
  /** The error text rule. */
  errText: (err: unknown) => string;
  setLang: (lang: Lang) => void;
}

const TextsContext = createContext<Texts | null>(null);

export function applyPageLanguage(lang: Lang): void {
  document.documentElement.lang = lang;
  document.documentElement.dir = lang === "ar" ? "rtl" : "ltr";
  // The host's own dialogs (the file chooser, the print dialog) follow; a host
  // without the command keeps its own.
  const bridge = hostBridge();
  if (bridge) invokeHost(bridge, "set_language", { lang }).catch(() => {});
}

export function LanguageProvider({ children }: { children: ReactNode }) {
  const [i18n] = useState(() => createI18n(readLang(), true));
  const [lang, setLangState] = useState<Lang>(() => (i18n.language === "en" ? "en" : "ar"));

  useLayoutEffect(() => applyPageLanguage(lang), [lang]);

  const setLang = useCallback(
    (next: Lang) => {
      void i18n.changeLanguage(next);
      storeLang(next);
      setLangState(next);
    },
    [i18n],
  );

  const texts = useMemo<Texts>(
    () => ({
      lang,
      t: (key, values) => translate(i18n, key, values),
      list: (key) => translateList(i18n, key),
      errText: (err) => errorText(i18n, err),
      setLang,
    }),
    // `lang` is listed so every text is read again at once after a switch.
    [i18n, lang, setLang],
  );

  return (
    <I18nextProvider i18n={i18n}>
      <TextsContext.Provider value={texts}>{children}</TextsContext.Provider>
    </I18nextProvider>
  );
}

export function useTexts(): Texts {
  const texts = useContext(TextsContext);
  if (!texts) throw new Error("useTexts outside LanguageProvider");
  return texts;
}
