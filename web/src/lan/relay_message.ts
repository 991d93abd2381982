// Reading the host's relay message without decoding its request body: the
// body of an unauthenticated request may be megabytes of escaped text, and is
// decoded only once the handler has decided it may be.

export interface RelayMessage {
  id: number;
  device: string;
  session: string;
  /** When the host posted the message (ms since the epoch), if it said. */
  posted?: number;
  /** The device's network address as the host saw it ("" when it did not say). */
  peer: string;
  /** The body as it stands in the message: a JSON string literal, quotes included. */
  bodyLiteral: string;
}

/** The request body as text. */
export function relayBody(message: RelayMessage): string {
  const body: unknown = JSON.parse(message.bodyLiteral);
  return typeof body === "string" ? body : "";
}

/** The message of a relay text, or nothing when it is not one. */
export function readRelayMessage(text: string): RelayMessage | undefined {
  const members = scanMembers(text) ?? wholeMembers(text);
  if (members === undefined) return undefined;
  const id = numberOf(members.get("id"));
  if (id === undefined || !Number.isSafeInteger(id) || id < 0) return undefined;
  const posted = numberOf(members.get("posted"));
  return {
    id,
    device: stringOf(members.get("device")),
    session: stringOf(members.get("session")),
    peer: stringOf(members.get("peer")),
    posted: posted !== undefined && Number.isFinite(posted) ? posted : undefined,
    bodyLiteral: isStringLiteral(members.get("body")) ? members.get("body")! : '""',
  };
}

function isStringLiteral(literal: string | undefined): boolean {
  return literal !== undefined && literal.startsWith('"');
}

function numberOf(literal: string | undefined): number | undefined {
  if (literal === undefined || !/^-?\d+(\.\d+)?([eE][-+]?\d+)?$/.test(literal)) return undefined;
  return Number(literal);
}

function stringOf(literal: string | undefined): string {
  if (!isStringLiteral(literal)) return "";
  const value: unknown = JSON.parse(literal!);
  return typeof value === "string" ? value : "";
}

const WS = new Set([0x20, 0x09, 0x0a, 0x0d]);

/** Index of the quote that closes the string literal opening at `start`, or -1. */
function stringEnd(text: string, start: number): number {
  let from = start + 1;
  for (;;) {
    const quote = text.indexOf('"', from);
    if (quote < 0) return -1;
    let backslashes = 0;
    for (let k = quote - 1; text.charCodeAt(k) === 0x5c; k--) backslashes++;
    if (backslashes % 2 === 0) return quote;
    from = quote + 1;
  }
}

/**
 * The top-level members of a flat JSON object (strings and numbers only) as
 * their literal texts. Anything else gives nothing, and the caller decodes
 * the whole text instead.
 */
function scanMembers(text: string): Map<string, string> | undefined {
  const members = new Map<string, string>();
  let i = 0;
  const skip = () => {
    while (i < text.length && WS.has(text.charCodeAt(i))) i++;
  };
  skip();
  if (text[i] !== "{") return undefined;
  i++;
  skip();
  if (text[i] === "}") return members;
  for (;;) {
    skip();
    if (text[i] !== '"') return undefined;
    const keyEnd = stringEnd(text, i);
    if (keyEnd < 0) return undefined;
    let key: string;
    try {
      key = JSON.parse(text.slice(i, keyEnd + 1)) as string;
    } catch {
      return undefined;
    }
    i = keyEnd + 1;
    skip();
    if (text[i] !== ":") return undefined;
    i++;
    skip();
    let literal: string;
    if (text[i] === '"') {
      const end = stringEnd(text, i);
      if (end < 0) return undefined;
      literal = text.slice(i, end + 1);
      i = end + 1;
    } else {
      const start = i;
      while (i < text.length && /[-+.0-9eE]/.test(text[i])) i++;
      if (i === start) return undefined;
      literal = text.slice(start, i);
    }
    members.set(key, literal);
    skip();
    if (text[i] === ",") {
      i++;
      continue;
    }
    if (text[i] !== "}") return undefined;
    i++;
    skip();
    return i === text.length ? members : undefined;
  }
}

/** The slow path for a message the scanner does not take: decode it whole. */
function wholeMembers(text: string): Map<string, string> | undefined {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return undefined;
  const members = new Map<string, string>();
  for (const [key, member] of Object.entries(value)) {
    if (typeof member === "string" || typeof member === "number") members.set(key, JSON.stringify(member));
  }
  return members;
}
