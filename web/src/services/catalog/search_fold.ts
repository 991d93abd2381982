// How product searches compare texts. The plain rule is SQLite's LIKE: ASCII
// letters in either case, every other character as it is. A search written in
// Arabic also matches across the spellings people mix up: a hamza form of
// alef for bare alef, ة for ه, ى for ي, with or without diacritics and
// tatweel, and Arabic-Indic digits for Latin ones.

/** A–Z to a–z and nothing else, as LIKE folds. */
export function foldAscii(text: string): string {
  return /[A-Z]/.test(text) ? text.replace(/[A-Z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 32)) : text;
}

/** Any character of the Arabic block: letters, diacritics, tatweel, Arabic-Indic digits. */
const ARABIC = /[\u0600-\u06FF]/;

export function hasArabic(text: string): boolean {
  return ARABIC.test(text);
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, k) => String.fromCharCode(from + k));

/** Arabic-Indic and Eastern Arabic-Indic digits, each with its Latin digit. */
const DIGITS: [string, string][] = [
  ...range(0x0660, 0x0669).map((c, d): [string, string] => [c, String(d)]),
  ...range(0x06f0, 0x06f9).map((c, d): [string, string] => [c, String(d)]),
];

/** The Arabic fold, character by character: diacritics and tatweel dropped, digits Latin, one spelling of each letter. */
const ARABIC_FOLD: [string, string][] = [
  ...[...range(0x064b, 0x065f), "\u0670", "\u0640"].map((c): [string, string] => [c, ""]),
  ...DIGITS,
  ["\u0623", "\u0627"],
  ["\u0625", "\u0627"],
  ["\u0622", "\u0627"],
  ["\u0629", "\u0647"],
  ["\u0649", "\u064A"],
];

const folder = (pairs: [string, string][]) => {
  const map = new Map(pairs);
  const pattern = new RegExp(`[${pairs.map(([c]) => c).join("")}]`, "g");
  return (text: string) => text.replace(pattern, (c) => map.get(c)!);
};
const arabicFolded = folder(ARABIC_FOLD);
const digitsFolded = folder(DIGITS);

/** The plain fold, then the Arabic spellings made one. */
export function foldArabic(text: string): string {
  return arabicFolded(foldAscii(text));
}

/** Arabic-Indic digits as Latin ones, for codes (SKU, barcode), which compare exactly otherwise. */
export function foldDigits(text: string): string {
  return digitsFolded(text);
}

/** The same folds in SQL, for the searches that run as queries (LIKE folds the ASCII letters itself). */
const sqlFold = (pairs: [string, string][]) => (expr: string) =>
  pairs.reduce((inner, [from, to]) => `replace(${inner}, '${from}', '${to}')`, expr);
export const foldArabicSql = sqlFold(ARABIC_FOLD);
export const foldDigitsSql = sqlFold(DIGITS);

/** Makes "\", "%" and "_" match themselves in a LIKE pattern with ESCAPE '\'. */
export function escapeLike(text: string): string {
  return text.replace(/[\\%_]/g, (c) => "\\" + c);
}

/** Each character the Arabic fold makes of others, with every character it is made of (itself included). */
const SPELLINGS = new Map<string, string>();
for (const [from, to] of ARABIC_FOLD) if (to !== "") SPELLINGS.set(to, (SPELLINGS.get(to) ?? to) + from);

/**
 * A query's condition that `search` is contained in one of `columns`, by the
 * rule above: LIKE, and for a search with Arabic also across its spellings.
 * Folding a row costs dozens of replace() calls, so it runs only on rows that
 * hold some spelling of every character of the search.
 */
export function containsSql(columns: string[], search: string): { sql: string; params: string[] } {
  const like = (expr: string) => `${expr} LIKE ? ESCAPE '\\'`;
  const contains = (text: string) => `%${escapeLike(text)}%`;
  const sql = columns.map(like);
  const params = columns.map(() => contains(search));
  // A search of diacritics alone folds to nothing: it keeps the plain rule.
  const arabic = hasArabic(search) ? foldArabic(search) : "";
  if (arabic !== "") {
    const chars = [...new Set(arabic)].filter((c) => c.trim() !== "");
    for (const column of columns) {
      const holds = chars.map((c) => (SPELLINGS.has(c) ? `${column} GLOB '*[${SPELLINGS.get(c)}]*'` : like(column)));
      sql.push(`(${[...holds, like(foldArabicSql(column))].join(" AND ")})`);
      params.push(...chars.filter((c) => !SPELLINGS.has(c)).map(contains), contains(arabic));
    }
  }
  return { sql: sql.join(" OR "), params };
}

const ARABIC_DIGIT = "[\u0660-\u0669\u06F0-\u06F9]";

/**
 * A query's condition that a code column equals `search`, Arabic-Indic
 * digits as Latin ones on either side; only a code of the same length that
 * holds such digits is folded.
 */
export function codeEqualsSql(columns: string[], search: string): { sql: string; params: string[] } {
  const code = foldDigits(search);
  const sql = columns.map((c) => `${c} = ?`);
  const params = columns.map(() => code);
  if (/[0-9]/.test(code)) {
    for (const column of columns) {
      sql.push(`(length(${column}) = ${[...code].length} AND ${column} GLOB '*${ARABIC_DIGIT}*' AND ${foldDigitsSql(column)} = ?)`);
      params.push(code);
    }
  }
  return { sql: sql.join(" OR "), params };
}

/** Orders texts as SQLite's binary collation does (UTF-8 bytes, so by code point). */
export function compareBinary(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let k = 0; k < n; k++) {
    let x = a.charCodeAt(k);
    let y = b.charCodeAt(k);
    if (x === y) continue;
    // Surrogates (U+D800–DFFF) stand for code points above every other unit.
    if (x >= 0xd800) x += x < 0xe000 ? 0x2000 : -0x800;
    if (y >= 0xd800) y += y < 0xe000 ? 0x2000 : -0x800;
    return x - y;
  }
  return a.length - b.length;
}
