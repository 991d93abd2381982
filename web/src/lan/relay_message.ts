// Reading the host's relay message without decoding its request body: the
// body of an unauthenticated request may be megabytes of escaped text, and is
// decoded only once the handler has decided it may be. Every other member is
// decoded strictly: one that is present but not what the host writes makes
// the whole message unreadable, never a guess.

export interface RelayMessage {
  id: number;
  device: string;
  session: string;
  /** The device's network address as the host saw it ("" when it did not say). */
  peer: string;
  /** When the host posted the message (ms since the epoch), if it said. */
  posted?: number;
  /** The body as it stands in the message: a JSON string literal, quotes included. */
  bodyLiteral: string;
}

/** A message whose id could be read but another member could not: it is answered as a bad request. */
export interface UnreadableRelay {
  id: number;
  unreadable: true;
}

/** The request body as text. */
export function relayBody(message: RelayMessage): string {
  const body: unknown = JSON.parse(message.bodyLiteral);
  return typeof body === "string" ? body : "";
}

class Unreadable extends Error {}

/** How each member the host writes is read from its literal; a member that is absent takes `absent`. */
const MEMBERS = {
  id: { read: (literal: string) => wholeNumber(literal), absent: undefined },
  device: { read: (literal: string) => text(literal), absent: "" },
  session: { read: (literal: string) => text(literal), absent: "" },
  peer: { read: (literal: string) => text(literal), absent: "" },
  posted: { read: (literal: string) => finiteNumber(literal), absent: undefined },
  body: { read: (literal: string) => stringLiteral(literal), absent: '""' },
} satisfies Record<string, { read: (literal: string) => unknown; absent: unknown }>;

type MemberName = keyof typeof MEMBERS;
type MemberValue<K extends MemberName> = ReturnType<(typeof MEMBERS)[K]["read"]>;

/**
 * The message of a relay text; `UnreadableRelay` when it has an id but a
 * member that does not decode; nothing when there is no id to answer.
 */
export function readRelayMessage(text: string): RelayMessage | UnreadableRelay | undefined {
  const members = scanMembers(text) ?? wholeMembers(text);
  if (members === undefined) return undefined;
  const member = <K extends MemberName>(name: K): MemberValue<K> => {
    const literal = members.get(name);
    return (literal === undefined ? MEMBERS[name].absent : MEMBERS[name].read(literal)) as MemberValue<K>;
  };
  let id: number | undefined;
  try {
    id = member("id");
  } catch {
    return undefined;
  }
  // Two ids leave no one message to answer.
  if (id === undefined || members.duplicates?.has("id")) return undefined;
  if (members.duplicates) return { id, unreadable: true };
  try {
    return {
      id,
      device: member("device"),
      session: member("session"),
      peer: member("peer"),
      posted: member("posted"),
      bodyLiteral: member("body"),
    };
  } catch (error) {
    if (error instanceof Unreadable) return { id, unreadable: true };
    throw error;
  }
}

function wholeNumber(literal: string): number {
  const n = finiteNumber(literal);
  if (!Number.isSafeInteger(n) || n < 0) throw new Unreadable();
  return n;
}

function finiteNumber(literal: string): number {
  if (!/^-?\d+(\.\d+)?([eE][-+]?\d+)?$/.test(literal)) throw new Unreadable();
  const n = Number(literal);
  if (!Number.isFinite(n)) throw new Unreadable();
  return n;
}

function stringLiteral(literal: string): string {
  if (!literal.startsWith('"')) throw new Unreadable();
  return literal;
}

function text(literal: string): string {
  let value: unknown;
  try {
    value = JSON.parse(stringLiteral(literal));
  } catch {
    throw new Unreadable();
  }
  if (typeof value !== "string") throw new Unreadable();
  return value;
}

/** Member literals by name, with the names that occur twice (which the host never writes). */
type Members = Map<string, string> & { duplicates?: Set<string> };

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
function scanMembers(text: string): Members | undefined {
  const members: Members = new Map<string, string>();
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
    if (members.has(key)) (members.duplicates ??= new Set()).add(key);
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
function wholeMembers(text: string): Members | undefined {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return undefined;
  const members: Members = new Map<string, string>();
  // Members of any kind keep their literal, so a known member of the wrong kind is seen as such.
  for (const [key, member] of Object.entries(value)) members.set(key, JSON.stringify(member) ?? "null");
  return members;
}
