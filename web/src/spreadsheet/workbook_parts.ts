// The parts of a workbook the reader needs besides the sheet itself, each
// read from the container as the reader found it: the relationships that
// lead to the workbook and its first sheet, the workbook's sheet order and
// date system, the cell styles' number formats, and the shared texts.
import { AppError } from "../core/base/errors";
import { MAX_CELL_CHARS, MAX_PART_BYTES } from "./limits";
import { XmlScanner, attribute, type Attributes, type XmlHandler } from "./xml_scanner";
import { unpackEntry, zipFault, type ZipEntry } from "./zip_check";

/** How a cell's number is meant: a date (a serial day), a percent (a fraction), or as it is. */
export type NumberStyle = "date" | "percent" | "plain";

export interface WorkbookInfo {
  /** The part of the first sheet in the workbook's order. */
  sheetPart: string;
  stylesPart?: string;
  sharedStringsPart?: string;
  /** Serial days count from 1904 instead of 1900. */
  date1904: boolean;
}

/** The container's parts by name, taken as found. */
export class WorkbookZip {
  private readonly byKey = new Map<string, ZipEntry>();

  constructor(
    private readonly bytes: Uint8Array,
    entries: readonly ZipEntry[],
  ) {
    // Names differing only in case or a leading "/" were refused with the directory.
    for (const entry of entries) this.byKey.set(entry.name.replace(/^\/+/, "").toLowerCase(), entry);
  }

  has(part: string): boolean {
    return this.byKey.has(part.toLowerCase());
  }

  /** Streams the XML of `part` through `handler`; a missing part is a damaged workbook. */
  async parse(part: string, handler: XmlHandler): Promise<void> {
    const scanner = new XmlScanner(handler);
    await this.unpack(part, (chunk, last) => scanner.feed(chunk, last));
  }

  /**
   * Counts the rows of a sheet part by their tags alone, fast, stopping past
   * `limit`: a sheet of a million rows is refused in a moment, before the
   * reader spends a second on its first 100,000.
   */
  async countRows(part: string, limit: number): Promise<number> {
    const decoder = new TextDecoder();
    const pattern = /<(?:[A-Za-z_][\w.-]*:)?row[\s/>]/g;
    let tail = "";
    let count = 0;
    await this.unpack(part, (chunk, last) => {
      const text = tail + decoder.decode(chunk, { stream: !last });
      // A tag cut by the chunk's end is counted with the next chunk, which sees it whole.
      const upTo = last ? text.length : Math.max(0, text.length - 64);
      pattern.lastIndex = 0;
      for (let match = pattern.exec(text); match && match.index < upTo; match = pattern.exec(text)) {
        if (++count > limit) throw new AppError("import_too_many_rows");
      }
      tail = text.slice(upTo);
    });
    return count;
  }

  private async unpack(part: string, onChunk: (chunk: Uint8Array, last: boolean) => void): Promise<void> {
    const entry = this.byKey.get(part.toLowerCase());
    if (!entry) throw new AppError("import_bad_file", { reason: "no_sheet" });
    await unpackEntry(this.bytes, entry, MAX_PART_BYTES, onChunk);
  }
}

/** A handler for elements only, with no text. */
function elements(open: (name: string, attributes: Attributes) => void): XmlHandler {
  return { open, close: () => {}, text: () => {}, wantsText: () => false };
}

/** The folder of a part ("xl/" for "xl/workbook.xml"). */
const folderOf = (part: string) => part.slice(0, part.lastIndexOf("/") + 1);

/** A relationship's target as a part name: absolute, or relative to the source part's folder. */
export function resolveTarget(source: string, target: string): string {
  const path = target.startsWith("/") ? target.slice(1) : folderOf(source) + target;
  const segments: string[] = [];
  for (const segment of path.split("/")) {
    if (segment === "..") {
      if (segments.pop() === undefined) throw zipFault();
    } else if (segment !== "." && segment !== "") segments.push(segment);
  }
  return segments.join("/");
}

const relsOf = (part: string) => `${folderOf(part)}_rels/${part.slice(part.lastIndexOf("/") + 1)}.rels`;

interface Relationship {
  type: string;
  target: string;
}

async function relationships(zip: WorkbookZip, source: string): Promise<Map<string, Relationship>> {
  const found = new Map<string, Relationship>();
  const rels = source === "" ? "_rels/.rels" : relsOf(source);
  if (!zip.has(rels)) return found;
  await zip.parse(
    rels,
    elements((name, attributes) => {
      if (name !== "Relationship" || attribute(attributes, "TargetMode") === "External") return;
      const id = attribute(attributes, "Id");
      const target = attribute(attributes, "Target");
      if (id === undefined || target === undefined) return;
      found.set(id, { type: attribute(attributes, "Type") ?? "", target: resolveTarget(source, target) });
    }),
  );
  return found;
}

const ofType = (rels: Map<string, Relationship>, type: string) =>
  [...rels.values()].find((rel) => rel.type.endsWith(`/${type}`))?.target;

/** Where the first sheet, the styles and the shared texts are, and the date system. */
export async function workbookInfo(zip: WorkbookZip): Promise<WorkbookInfo> {
  const workbook = ofType(await relationships(zip, ""), "officeDocument") ?? "xl/workbook.xml";
  let firstSheet: string | undefined;
  let date1904 = false;
  await zip.parse(
    workbook,
    elements((name, attributes) => {
      if (name === "sheet" && firstSheet === undefined) firstSheet = attribute(attributes, "id");
      if (name === "workbookPr") date1904 = /^(1|true)$/.test(attribute(attributes, "date1904") ?? "");
    }),
  );
  const rels = await relationships(zip, workbook);
  const sheetPart = firstSheet === undefined ? undefined : rels.get(firstSheet)?.target;
  if (sheetPart === undefined) throw new AppError("import_bad_file", { reason: "no_sheet" });
  return { sheetPart, stylesPart: ofType(rels, "styles"), sharedStringsPart: ofType(rels, "sharedStrings"), date1904 };
}

// Built-in number formats that show dates or times, and percents.
const BUILT_IN_DATES = new Set([14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 45, 46, 47, 50, 51, 52, 53, 54, 55, 56, 57, 58]);
const BUILT_IN_PERCENTS = new Set([9, 10]);

/** A format code's kind, read outside its quoted texts, escaped characters and bracketed parts. */
export function formatStyle(code: string): NumberStyle {
  const bare = code.replace(/"[^"]*"/g, "").replace(/\\./g, "");
  if (/%/.test(bare)) return "percent";
  const plain = bare.replace(/\[[^\]]*\]/g, "");
  if (/general/i.test(plain)) return "plain";
  return /[dmyhs]/i.test(plain) ? "date" : "plain";
}

/** The number style of every cell style index (`s`), from the styles part. */
export async function numberStyles(zip: WorkbookZip, part: string | undefined): Promise<NumberStyle[]> {
  if (part === undefined || !zip.has(part)) return [];
  const custom = new Map<number, NumberStyle>();
  const ids: number[] = [];
  let inCellStyles = false;
  await zip.parse(part, {
    open(name, attributes) {
      if (name === "numFmt") custom.set(Number(attribute(attributes, "numFmtId")), formatStyle(attribute(attributes, "formatCode") ?? ""));
      else if (name === "cellXfs") inCellStyles = true;
      else if (name === "xf" && inCellStyles) ids.push(Number(attribute(attributes, "numFmtId") ?? 0));
    },
    close(name) {
      if (name === "cellXfs") inCellStyles = false;
    },
    text: () => {},
    wantsText: () => false,
  });
  return ids.map((id) => custom.get(id) ?? (BUILT_IN_DATES.has(id) ? "date" : BUILT_IN_PERCENTS.has(id) ? "percent" : "plain"));
}

/** The shared texts: each item's text runs joined, its phonetic guides left out. */
export async function sharedStrings(zip: WorkbookZip, part: string | undefined): Promise<string[]> {
  if (part === undefined || !zip.has(part)) return [];
  const strings: string[] = [];
  let item: string[] | undefined;
  let length = 0;
  let inText = false;
  let inPhonetic = false;
  await zip.parse(part, {
    open(name) {
      if (name === "si") {
        item = [];
        length = 0;
      }
      else if (name === "t") inText = true;
      else if (name === "rPh") inPhonetic = true;
    },
    close(name) {
      if (name === "si" && item) {
        strings.push(item.join(""));
        item = undefined;
      } else if (name === "t") inText = false;
      else if (name === "rPh") inPhonetic = false;
    },
    text(text) {
      // No spreadsheet program writes a longer text: refused at once, not read to its end.
      length += text.length;
      if (length > MAX_CELL_CHARS) throw new AppError("import_bad_file", { reason: "cell_too_long" });
      item!.push(text);
    },
    wantsText: () => item !== undefined && inText && !inPhonetic,
  });
  return strings;
}
