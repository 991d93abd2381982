// GS1 check digits: the standard modulo-10 digit of EAN-8, UPC-A, EAN-13 and
// GTIN-14, and the price (or measure) verifier digit of 4- and 5-digit values
// inside a variable-measure code.

const DIGITS = /^\d+$/;

/** The check digit that completes `body` (the code without its last digit). */
export function gs1CheckDigit(body: string): number {
  if (!DIGITS.test(body)) throw new Error("gs1CheckDigit: digits only");
  let sum = 0;
  // Weights 3, 1, 3, … from the rightmost digit of the body.
  for (let i = 0; i < body.length; i++) {
    const digit = body.charCodeAt(body.length - 1 - i) - 48;
    sum += i % 2 === 0 ? digit * 3 : digit;
  }
  return (10 - (sum % 10)) % 10;
}

/** An EAN-8, UPC-A, EAN-13 or GTIN-14 whose last digit is right. */
export function hasValidCheckDigit(code: string): boolean {
  if (!/^(\d{8}|\d{12}|\d{13}|\d{14})$/.test(code)) return false;
  return gs1CheckDigit(code.slice(0, -1)) === code.charCodeAt(code.length - 1) - 48;
}

/** `body` followed by its check digit. */
export function withCheckDigit(body: string): string {
  return body + String(gs1CheckDigit(body));
}

// The weighting factors' products, by digit (GS1 General Specifications §7.9.2).
/** 2-: twice the digit, the tens subtracted from the units. */
const TWO_MINUS = [0, 2, 4, 6, 8, 9, 1, 3, 5, 7];
/** 3: the units of three times the digit. */
const THREE = [0, 3, 6, 9, 2, 5, 8, 1, 4, 7];
/** 5+: five times the digit, the tens added to the units. */
const FIVE_PLUS = [0, 5, 1, 6, 2, 7, 3, 8, 4, 9];
/** 5-: five times the digit, the tens subtracted from the units. */
const FIVE_MINUS = [0, 5, 9, 4, 8, 3, 7, 2, 6, 1];

/** Whether a value of this many digits has a defined verifier digit. */
export function hasPriceCheck(valueDigits: number): boolean {
  return valueDigits === 4 || valueDigits === 5;
}

/** The verifier digit of a 4- or 5-digit price or measure (§7.9.3, §7.9.4). */
export function priceCheckDigit(value: string): number {
  if (!/^\d{4,5}$/.test(value)) throw new Error("priceCheckDigit: 4 or 5 digits");
  const d = [...value].map((c) => c.charCodeAt(0) - 48);
  if (d.length === 4) {
    const sum = TWO_MINUS[d[0]] + TWO_MINUS[d[1]] + THREE[d[2]] + FIVE_MINUS[d[3]];
    return (sum * 3) % 10;
  }
  const sum = FIVE_PLUS[d[0]] + TWO_MINUS[d[1]] + FIVE_MINUS[d[2]] + FIVE_PLUS[d[3]] + TWO_MINUS[d[4]];
  // The check digit is the one whose 5- product makes the sum a multiple of ten.
  return FIVE_MINUS.indexOf((10 - (sum % 10)) % 10);
}
