// A small streaming reader for the XML of workbook parts: start tags with
// their attributes, end tags and text, fed in chunks as a part is unpacked,
// so no part is ever held whole. It reads what workbooks use (elements,
// attributes, the five named entities and character references, CDATA,
// comments, processing instructions) and refuses document type declarations,
// so no entity can expand. Anything malformed is "import_bad_file". A sheet
// holds millions of tags, so tags are read with plain index searches and a
// tag's attributes are only looked at when asked for.
import { AppError } from "../core/base/errors";

/** A start tag's attributes, valid only during the `open` call that receives them. */
export interface Attributes {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

export interface XmlHandler {
  /** A start tag: its name without any namespace prefix, and its attributes. */
  open(name: string, attributes: Attributes): void;
  close(name: string): void;
  /** Character data, references decoded; called only while `wantsText()` says so. */
  text(text: string): void;
  wantsText(): boolean;
}

/** The longest tag, comment or other markup a part may hold: no workbook writer comes near it. */
const MAX_MARKUP = 64 * 1024;

export const xmlFault = () => new AppError("import_bad_file", { reason: "xml" });

const REFERENCE = /&([#\w]*)(;?)/g;
const CHARACTER = /^#(?:(\d{1,7})|x([0-9A-Fa-f]{1,6}))$/;
const NAMED = new Map([
  ["lt", "<"],
  ["gt", ">"],
  ["amp", "&"],
  ["quot", '"'],
  ["apos", "'"],
]);
const ATTRIBUTE = /(?:^|[\s:])([A-Za-z_][\w.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

const localName = (name: string) => {
  const colon = name.indexOf(":");
  return colon < 0 ? name : name.slice(colon + 1);
};

/** Text with its entity and character references decoded; a stray "&" is malformed. */
export function decodeReferences(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(REFERENCE, (_, body: string, semicolon: string) => {
    const named = NAMED.get(body);
    if (!semicolon) throw xmlFault();
    if (named !== undefined) return named;
    const match = CHARACTER.exec(body);
    if (!match) throw xmlFault();
    const code = match[1] !== undefined ? Number(match[1]) : parseInt(match[2], 16);
    if (code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) throw xmlFault();
    return String.fromCodePoint(code);
  });
}

const isSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d;

/** The value of attribute `name` (compared without namespace prefix), or undefined. */
export function attribute({ text, start, end }: Attributes, name: string): string | undefined {
  // The usual spelling, ` name="…"`, is found by a plain search.
  for (let at = text.indexOf(name, start); at >= 0 && at < end; at = text.indexOf(name, at + 1)) {
    const before = text.charCodeAt(at - 1);
    const quote = text.charCodeAt(at + name.length + 1);
    if ((isSpace(before) || before === 0x3a) && text.charCodeAt(at + name.length) === 0x3d && (quote === 0x22 || quote === 0x27)) {
      const close = text.indexOf(quote === 0x22 ? '"' : "'", at + name.length + 2);
      if (close < 0 || close >= end) return undefined;
      return decodeReferences(text.slice(at + name.length + 2, close));
    }
    // Any other spelling (spaces around "="): read the whole tag.
    if (!/[\w.-]/.test(text[at + name.length] ?? "")) {
      ATTRIBUTE.lastIndex = 0;
      const all = text.slice(start, end);
      for (let match = ATTRIBUTE.exec(all); match; match = ATTRIBUTE.exec(all)) {
        if (match[1] === name) return decodeReferences(match[2] ?? match[3] ?? "");
      }
      return undefined;
    }
  }
  return undefined;
}

export class XmlScanner {
  private buffer = "";
  /** The qualified names of the open elements, innermost last. */
  private readonly open: string[] = [];
  private readonly decoder = new TextDecoder("utf-8", { fatal: true });
  private readonly attributes = { text: "", start: 0, end: 0 };

  constructor(private readonly handler: XmlHandler) {}

  /** Feeds the next bytes of the part; `last` for the final call. */
  feed(bytes: Uint8Array, last = false): void {
    let text: string;
    try {
      text = this.decoder.decode(bytes, { stream: !last });
    } catch {
      throw xmlFault();
    }
    this.buffer = this.scan(this.buffer + text, last);
    if (last && (this.buffer.trim() !== "" || this.open.length > 0)) throw xmlFault();
  }

  /** Reads every whole token of `text`; gives back what must wait for the next chunk. */
  private scan(text: string, last: boolean): string {
    let at = 0;
    for (;;) {
      const lt = text.indexOf("<", at);
      let end = lt < 0 ? text.length : lt;
      // A reference cut by the chunk's end waits for the rest of it.
      if (lt < 0 && !last) {
        const amp = text.lastIndexOf("&", end - 1);
        if (amp >= at && text.indexOf(";", amp) < 0) end = amp;
      }
      if (end > at) this.characters(text, at, end);
      if (lt < 0) return text.slice(end);
      const after = this.markup(text, lt, last);
      if (after === undefined) {
        if (last || text.length - lt > MAX_MARKUP) throw xmlFault();
        return text.slice(lt);
      }
      at = after;
    }
  }

  private characters(text: string, start: number, end: number): void {
    if (this.handler.wantsText()) this.handler.text(decodeReferences(text.slice(start, end)));
    else if (this.open.length === 0 && text.slice(start, end).trim() !== "") throw xmlFault();
  }

  /** Reads the markup at `lt`; gives the index after it, or undefined while it is not whole. */
  private markup(text: string, lt: number, last: boolean): number | undefined {
    const next = text.charCodeAt(lt + 1);
    if (Number.isNaN(next)) return undefined;
    if (next === 0x3f /* ? */) return this.skipTo(text, lt, "?>");
    if (next === 0x21 /* ! */) {
      if (text.startsWith("<!--", lt)) return this.skipTo(text, lt, "-->");
      if (text.startsWith("<![CDATA[", lt)) {
        const close = text.indexOf("]]>", lt + 9);
        if (close < 0) return undefined;
        if (this.handler.wantsText()) this.handler.text(text.slice(lt + 9, close));
        return close + 3;
      }
      // A document type declaration could define entities: never read one.
      if (!last && text.length - lt < 9) return undefined;
      throw xmlFault();
    }
    const gt = this.tagEnd(text, lt);
    if (gt < 0) return undefined;
    if (next === 0x2f /* / */) {
      let nameEnd = gt;
      while (isSpace(text.charCodeAt(nameEnd - 1))) nameEnd--;
      const name = this.open.pop();
      if (name === undefined || nameEnd - (lt + 2) !== name.length || !text.startsWith(name, lt + 2)) throw xmlFault();
      this.handler.close(localName(name));
      return gt + 1;
    }
    let nameEnd = lt + 1;
    for (let code = text.charCodeAt(nameEnd); nameEnd < gt && !isSpace(code) && code !== 0x2f; code = text.charCodeAt(++nameEnd));
    if (nameEnd === lt + 1 || !/^[A-Za-z_]/.test(text[lt + 1])) throw xmlFault();
    const selfClosing = text.charCodeAt(gt - 1) === 0x2f;
    const name = text.slice(lt + 1, nameEnd);
    const attributes = this.attributes;
    attributes.text = text;
    attributes.start = nameEnd;
    attributes.end = selfClosing ? gt - 1 : gt;
    const local = localName(name);
    this.handler.open(local, attributes);
    if (selfClosing) this.handler.close(local);
    else this.open.push(name);
    return gt + 1;
  }

  /** The ">" that ends the tag at `lt`, outside quoted values (which may hold one); -1 while it has not arrived. */
  private tagEnd(text: string, lt: number): number {
    let quote = 0;
    for (let at = lt + 1; at < text.length; at++) {
      const code = text.charCodeAt(at);
      if (quote !== 0) {
        if (code === quote) quote = 0;
      } else if (code === 0x22 || code === 0x27) quote = code;
      else if (code === 0x3e) return at;
    }
    return -1;
  }

  private skipTo(text: string, lt: number, close: string): number | undefined {
    const end = text.indexOf(close, lt + 2);
    return end < 0 ? undefined : end + close.length;
  }
}
