// Plain decimal texts from cells, scaled to integers by exact digit rounding
// (half away from zero), so 5.125 → 513 hundredths with no binary noise.

const PLAIN_DECIMAL = /^([+-]?)(\d*)(?:\.(\d*))?$/;

/** The decimal `text` × 10^places, rounded half away from zero; undefined unless a plain decimal. */
export function scaledDecimal(text: string, places: number): number | undefined {
  const match = PLAIN_DECIMAL.exec(text);
  if (!match) return undefined;
  const [, sign, whole, fraction = ""] = match;
  if (whole === "" && fraction === "") return undefined;
  const digits = whole + fraction.slice(0, places).padEnd(places, "0");
  let scaled = BigInt(digits === "" ? "0" : digits);
  if ((fraction[places] ?? "0") >= "5") scaled += 1n;
  const value = Number(sign === "-" ? -scaled : scaled);
  if (!Number.isSafeInteger(value)) return undefined;
  return value === 0 ? 0 : value;
}

/** Rewrites a plain decimal with more than `places` decimals as one rounded to `places`; other texts unchanged. */
export function roundDecimalText(text: string, places: number): string {
  const match = /^(-?)(\d+)\.(\d+)$/.exec(text);
  if (!match || match[3].length <= places) return text;
  const scaled = scaledDecimal(text, places);
  if (scaled === undefined) return text;
  const magnitude = String(Math.abs(scaled)).padStart(places + 1, "0");
  return `${scaled < 0 ? "-" : ""}${magnitude.slice(0, -places)}.${magnitude.slice(-places)}`;
}
