export { ar } from "./ar";
export { en, type Catalogue } from "./en";
export {
  createI18n,
  translate,
  translateList,
  isLang,
  LANGS,
  FALLBACK_LANG,
  type Lang,
  type Translate,
  type Values,
} from "./i18n";
export { errorText, isAppError } from "./errors";
