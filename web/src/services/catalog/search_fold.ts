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

const SAME_AS: Record<string, string> = { "\u0623": "\u0627", "\u0625": "\u0627", "\u0622": "\u0627", "\u0629": "\u0647", "\u0649": "\u064A" };

/** The plain fold, then the Arabic spellings made one. */
export function foldArabic(text: string): string {
  return foldAscii(text)
    .replace(/[\u064B-\u065F\u0670\u0640]/g, "")
    .replace(/[\u0660-\u0669]/g, (c) => String(c.charCodeAt(0) - 0x0660))
    .replace(/[\u06F0-\u06F9]/g, (c) => String(c.charCodeAt(0) - 0x06f0))
    .replace(/[\u0622\u0623\u0625\u0629\u0649]/g, (c) => SAME_AS[c]);
}

/** Arabic-Indic digits as Latin ones, for codes (SKU, barcode), which compare exactly otherwise. */
export function foldDigits(text: string): string {
  return text.replace(/[\u0660-\u0669]/g, (c) => String(c.charCodeAt(0) - 0x0660)).replace(/[\u06F0-\u06F9]/g, (c) => String(c.charCodeAt(0) - 0x06f0));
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
