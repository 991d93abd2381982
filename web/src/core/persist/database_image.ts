// Recognising a SQLite database image.

const HEADER = new TextEncoder().encode("SQLite format 3\0");

/** True for at least 100 bytes beginning with "SQLite format 3" and a zero byte. */
export function isDatabaseImage(bytes: Uint8Array): boolean {
  return bytes.length >= 100 && HEADER.every((b, i) => bytes[i] === b);
}
