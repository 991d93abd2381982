// Per-device preferences in the browser's local storage (never in the database).
import { isLang, type Lang } from "../i18n";

export const PREF_LANG = "qantel.lang";
export const PREF_HELP = "qantel.help";
export const PREF_KEYPAD = "qantel.keypad";

export type KeypadSide = "start" | "end";
export type KeypadOrder = "abc" | "kbd";
export interface KeypadPrefs {
  side: KeypadSide;
  order: KeypadOrder;
}

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage may be full or switched off; the preference then lasts for this page only.
  }
}

export function readLang(): Lang {
  const stored = read(PREF_LANG);
  return isLang(stored) ? stored : "ar";
}

export function storeLang(lang: Lang): void {
  write(PREF_LANG, lang);
}

/** Help mode is on unless it was switched off. */
export function readHelp(): boolean {
  return read(PREF_HELP) !== "0";
}

export function storeHelp(on: boolean): void {
  write(PREF_HELP, on ? "1" : "0");
}

export function readKeypad(): KeypadPrefs {
  const fallback: KeypadPrefs = { side: "end", order: "abc" };
  try {
    const value = JSON.parse(read(PREF_KEYPAD) ?? "") as Partial<KeypadPrefs> | null;
    return {
      side: value?.side === "start" ? "start" : fallback.side,
      order: value?.order === "kbd" ? "kbd" : fallback.order,
    };
  } catch {
    return fallback;
  }
}

export function storeKeypad(prefs: KeypadPrefs): void {
  write(PREF_KEYPAD, JSON.stringify({ side: prefs.side, order: prefs.order }));
}
