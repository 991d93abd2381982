// Product, category and shop names as this shop shows them: Arabic first,
// or in the interface's language when the shop chose so (a setting).
import { useMemo } from "react";
import { otherName, shownName, storedNames, type TwoNames } from "../i18n/names";
import { useApp } from "./app_context";
import { useTexts } from "./language";

export interface Names {
  /** A product's or the shop's name from its two names. */
  of: (names: TwoNames) => string;
  /** A name the core chose Arabic first (`name`), beside its English one (`name_en`). */
  stored: (row: { name: string; name_en?: string | null }) => string;
  /** A category: always in the interface's language where it has one. */
  category: (names: TwoNames) => string;
  /** The other of the two names beside the one shown, "" when there is none. */
  other: (names: TwoNames, shown: string) => string;
}

export function useNames(): Names {
  const { settings } = useApp();
  const { lang } = useTexts();
  const byLanguage = settings.names_in_ui_language === true;
  return useMemo(
    () => ({
      of: (names) => shownName(names, lang, byLanguage),
      stored: (row) => shownName(storedNames(row), lang, byLanguage),
      category: (names) => shownName(names, lang, true),
      other: otherName,
    }),
    [lang, byLanguage],
  );
}
