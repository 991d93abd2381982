// Workbooks and zip containers made for the reader's tests, independently of
// the writer (SheetJS writes the sheets; the zip maker is a few lines here).
import * as XLSX from "@e965/xlsx";

export type Cell = string | number | boolean | null | { v: number; z: string };

/** A one-sheet workbook from rows of cells; a { v, z } cell is a number with a number format. */
export function sheetFile(rows: Cell[][], sheetName = "Sheet1"): Uint8Array {
  const ws = XLSX.utils.aoa_to_sheet(rows.map((r) => r.map((c) => (c !== null && typeof c === "object" ? c.v : c))));
  rows.forEach((r, y) =>
    r.forEach((c, x) => {
      if (c !== null && typeof c === "object") ws[XLSX.utils.encode_cell({ r: y, c: x })].z = c.z;
    }),
  );
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, sheetName);
  return new Uint8Array(XLSX.write(wb, { type: "array", bookType: "xlsx", compression: true }));
}

export interface ZipPart {
  name: string;
  data: Uint8Array;
  /** The unpacked size the directory claims; the real one when not given. */
  claimedSize?: number;
  /** The name the local header gives, when it is to differ from the directory's. */
  localName?: string;
  /** Extra fields of the directory record. */
  extra?: Uint8Array;
}

/** Forgeries of the container's directory, for the reader's refusals. */
export interface ZipShape {
  /** Records the end record counts (all by default). */
  endCount?: number;
  /** Added to the directory size the end record gives. */
  directorySizeDelta?: number;
  /** Makes the last part's record point at the first part's data. */
  overlap?: boolean;
}

async function deflate(data: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

const utf8 = (text: string) => new TextEncoder().encode(text);

/** A zip of deflated parts (no CRCs: nothing here checks them). */
export async function zipFile(parts: ZipPart[], shape: ZipShape = {}): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  for (const [index, part] of parts.entries()) {
    const name = utf8(part.name);
    const localName = utf8(part.localName ?? part.name);
    const extra = part.extra ?? new Uint8Array(0);
    const packed = await deflate(part.data);
    const size = part.claimedSize ?? part.data.length;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(8, 8, true);
    local.setUint32(18, packed.length, true);
    local.setUint32(22, size, true);
    local.setUint16(26, localName.length, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(10, 8, true);
    central.setUint32(20, packed.length, true);
    central.setUint32(24, size, true);
    central.setUint16(28, name.length, true);
    central.setUint16(30, extra.length, true);
    central.setUint32(42, shape.overlap && index === parts.length - 1 && index > 0 ? 0 : offset, true);
    chunks.push(new Uint8Array(local.buffer), localName, packed);
    directory.push(new Uint8Array(central.buffer), name, extra);
    offset += 30 + localName.length + packed.length;
  }
  const directorySize = directory.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, shape.endCount ?? parts.length, true);
  end.setUint16(10, shape.endCount ?? parts.length, true);
  end.setUint32(12, directorySize + (shape.directorySizeDelta ?? 0), true);
  end.setUint32(16, offset, true);
  const all = [...chunks, ...directory, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of all) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
const DOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

export interface HandMadeWorkbook {
  /** The `<sheetData>` content: rows as XML. */
  rows: string;
  /** Shared texts, in order. */
  shared?: string[];
  /** The number format codes of cell styles 1, 2, … (style 0 is General). */
  formats?: string[];
  /** The sheet part's name in the zip, and the target the workbook's relationship gives. */
  sheetName?: string;
  sheetTarget?: string;
}

/** The parts of a one-sheet workbook written by hand, for sheets no writer would make. */
export function handMadeParts({ rows, shared, formats = [], sheetName = "xl/worksheets/sheet1.xml", sheetTarget = "worksheets/sheet1.xml" }: HandMadeWorkbook): ZipPart[] {
  const parts: ZipPart[] = [
    { name: "_rels/.rels", data: utf8(`<?xml version="1.0"?><Relationships xmlns="${RELS}"><Relationship Id="r1" Type="${DOC}/officeDocument" Target="xl/workbook.xml"/></Relationships>`) },
    { name: "xl/workbook.xml", data: utf8(`<?xml version="1.0"?><workbook xmlns="${MAIN}" xmlns:r="${DOC}"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>`) },
    {
      name: "xl/_rels/workbook.xml.rels",
      data: utf8(
        `<?xml version="1.0"?><Relationships xmlns="${RELS}"><Relationship Id="rId1" Type="${DOC}/worksheet" Target="${sheetTarget}"/>` +
          `<Relationship Id="rId2" Type="${DOC}/styles" Target="styles.xml"/><Relationship Id="rId3" Type="${DOC}/sharedStrings" Target="sharedStrings.xml"/></Relationships>`,
      ),
    },
    { name: sheetName, data: utf8(`<?xml version="1.0"?><worksheet xmlns="${MAIN}"><sheetData>${rows}</sheetData></worksheet>`) },
    {
      name: "xl/styles.xml",
      data: utf8(
        `<?xml version="1.0"?><styleSheet xmlns="${MAIN}"><numFmts>${formats.map((code, i) => `<numFmt numFmtId="${164 + i}" formatCode="${code.replace(/"/g, "&quot;")}"/>`).join("")}</numFmts>` +
          `<cellXfs><xf numFmtId="0"/>${formats.map((_, i) => `<xf numFmtId="${164 + i}"/>`).join("")}</cellXfs></styleSheet>`,
      ),
    },
  ];
  if (shared) {
    const items = shared.map((text) => `<si><t>${text.replace(/&/g, "&amp;").replace(/</g, "&lt;")}</t></si>`).join("");
    parts.push({ name: "xl/sharedStrings.xml", data: utf8(`<?xml version="1.0"?><sst xmlns="${MAIN}">${items}</sst>`) });
  }
  return parts;
}

/** A hand-made one-sheet workbook (see `handMadeParts`). */
export function handMadeFile(workbook: HandMadeWorkbook, shape?: ZipShape): Promise<Uint8Array> {
  return zipFile(handMadeParts(workbook), shape);
}

/** The parts of a workbook SheetJS wrote, unpacked, to rebuild it with extra or forged parts. */
export function workbookParts(bytes: Uint8Array): ZipPart[] {
  const wb = XLSX.read(bytes, { type: "array", bookFiles: true } as XLSX.ParsingOptions);
  const files = (wb as unknown as { files: Record<string, { content: Uint8Array | string; dir?: boolean }> }).files;
  return Object.entries(files)
    // Left out: folders, and the entries SheetJS keeps for itself (an empty root name, "\u0001Sh33tJ5").
    .filter(([name, f]) => !f.dir && /^[\x21-\x7e]/.test(name))
    .map(([name, f]) => ({ name, data: typeof f.content === "string" ? new TextEncoder().encode(f.content) : new Uint8Array(f.content) }));
}
