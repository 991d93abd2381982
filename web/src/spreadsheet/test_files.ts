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
}

async function deflate(data: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** A zip of deflated parts (no CRCs: nothing here checks them). */
export async function zipFile(parts: ZipPart[]): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  for (const part of parts) {
    const name = new TextEncoder().encode(part.name);
    const packed = await deflate(part.data);
    const size = part.claimedSize ?? part.data.length;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(8, 8, true);
    local.setUint32(18, packed.length, true);
    local.setUint32(22, size, true);
    local.setUint16(26, name.length, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(10, 8, true);
    central.setUint32(20, packed.length, true);
    central.setUint32(24, size, true);
    central.setUint16(28, name.length, true);
    central.setUint32(42, offset, true);
    chunks.push(new Uint8Array(local.buffer), name, packed);
    directory.push(new Uint8Array(central.buffer), name);
    offset += 30 + name.length + packed.length;
  }
  const directorySize = directory.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, parts.length, true);
  end.setUint16(10, parts.length, true);
  end.setUint32(12, directorySize, true);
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

/** The parts of a workbook SheetJS wrote, unpacked, to rebuild it with extra or forged parts. */
export function workbookParts(bytes: Uint8Array): ZipPart[] {
  const wb = XLSX.read(bytes, { type: "array", bookFiles: true } as XLSX.ParsingOptions);
  const files = (wb as unknown as { files: Record<string, { content: Uint8Array | string; dir?: boolean }> }).files;
  return Object.entries(files)
    .filter(([, f]) => !f.dir)
    .map(([name, f]) => ({ name, data: typeof f.content === "string" ? new TextEncoder().encode(f.content) : new Uint8Array(f.content) }));
}
