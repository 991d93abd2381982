// The message look-up: the active language first, then Arabic, then the key
// itself. Values are filled in as they are; screens render every text as a
// React text node, so nothing here is ever treated as markup.
import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { ar } from "./ar";
import { en } from "./en";

export type Lang = "ar" | "en";
export const LANGS: readonly Lang[] = ["ar", "en"];
export const FALLBACK_LANG: Lang = "ar";

export type Values = Record<string, unknown>;
export type Translate = (key: string, values?: Values) => string;

export function isLang(value: unknown): value is Lang {
  return value === "ar" || value === "en";
}

/** A ready look-up instance (synchronous: the catalogues are bundled). */
export function createI18n(lang: Lang, withReact = false): I18n {
  const instance = i18next.createInstance();
  if (withReact) instance.use(initReactI18next);
  void instance.init({
    resources: { ar: { translation: ar }, en: { translation: en } },
    lng: lang,
    fallbackLng: FALLBACK_LANG,
    // Error codes and user values may hold ":"; keys are dotted paths only.
    nsSeparator: false,
    interpolation: { escapeValue: false },
    returnNull: false,
    initAsync: false,
  });
  return instance;
}

/** The text of a key with its placeholders filled, or the key when no catalogue has it. */
export function translate(instance: I18n, key: string, values?: Values): string {
  // Values travel under `replace`, so a value named like an option (count,
  // context, lng…) is only ever a value.
  const out: unknown = instance.t(key, { replace: values ?? {}, returnObjects: false });
  return typeof out === "string" ? out : key;
}

/** A list key (help steps): the list in the active language, else Arabic, else empty. */
export function translateList(instance: I18n, key: string): string[] {
  const out: unknown = instance.t(key, { returnObjects: true });
  return Array.isArray(out) ? out.map(String) : [];
}
