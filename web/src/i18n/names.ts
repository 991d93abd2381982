// Which of a thing's two names to show. The shop writes an Arabic name and a
// name (English, or the Arabic one again when no English was given); Arabic
// comes first, unless the shop chose names in the interface's language.

export interface TwoNames {
  /** The name: English where one was entered. */
  name: string | null | undefined;
  /** The Arabic name, when one was entered. */
  name_ar?: string | null;
}

const filled = (text: string | null | undefined): text is string => typeof text === "string" && text.trim() !== "";

/**
 * The name to show in `lang`: the Arabic one first, or, with
 * `inInterfaceLanguage`, the one of the interface's language first; the other
 * when that one is empty.
 */
export function shownName(names: TwoNames, lang: string, inInterfaceLanguage: boolean): string {
  const englishFirst = inInterfaceLanguage && lang === "en";
  const [first, second] = englishFirst ? [names.name, names.name_ar] : [names.name_ar, names.name];
  return filled(first) ? first : filled(second) ? second : "";
}

/** The thing's other name beside the one shown, "" when it has none (or the same). */
export function otherName(names: TwoNames, shown: string): string {
  return [names.name_ar, names.name].find((n): n is string => filled(n) && n !== shown) ?? "";
}

/**
 * The two names of a thing the core answered with its name already chosen
 * Arabic first (`name`) beside its English name (`name_en`, absent for sale
 * lines stored before it was kept, which then keep their stored name).
 */
export function storedNames(row: { name: string; name_en?: string | null }): TwoNames {
  return { name: filled(row.name_en) ? row.name_en : row.name, name_ar: row.name };
}
