// Reads an uploaded workbook's zip container strictly, before any of it is
// unpacked: one reading only, the one every part is then taken from. A file
// whose directory could be read two ways (more records than its end record
// counts, a directory size that does not match its records, a local header
// naming another part, two names for one part, parts that overlap) is
// refused, and a part is unpacked only within a budget, so a part that lies
// about its size is caught as it inflates.
import { AppError } from "../core/base/errors";
import { MAX_ENTRIES, MAX_EXPANDED_BYTES, MAX_FILE_BYTES } from "./limits";

export interface ZipEntry {
  name: string;
  method: number;
  compressedSize: number;
  size: number;
  dataStart: number;
}

const EOCD_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const LOCAL_SIGNATURE = 0x04034b50;
const ZIP64_MARK = 0xffffffff;
/** Extra fields that would make another reader take other sizes (zip64) or another name (unicode path). */
const REFUSED_EXTRA_FIELDS = new Set([0x0001, 0x7075]);

export const zipFault = (reason = "zip") => new AppError("import_bad_file", { reason });

/** The one key of a name however it is spelled: readers strip a leading "/", and some compare without case. */
const nameKey = (name: string) => name.replace(/^\/+/, "").toLowerCase();

function endRecord(bytes: Uint8Array, view: DataView): number {
  // Searched from the last byte back, as the reading libraries do; its comment must end the file.
  for (let at = bytes.length - 4; at >= Math.max(0, bytes.length - 22 - 65535); at--) {
    if (view.getUint32(at, true) !== EOCD_SIGNATURE) continue;
    if (at + 22 > bytes.length || at + 22 + view.getUint16(at + 20, true) !== bytes.length) throw zipFault();
    return at;
  }
  throw zipFault();
}

function extraFieldsAllowed(view: DataView, start: number, length: number): boolean {
  let at = start;
  const end = start + length;
  while (at < end) {
    if (at + 4 > end) return false;
    const id = view.getUint16(at, true);
    const size = view.getUint16(at + 2, true);
    if (REFUSED_EXTRA_FIELDS.has(id) || at + 4 + size > end) return false;
    at += 4 + size;
  }
  return true;
}

const sameBytes = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);

/** Every entry of the container, read once and checked; fails with an application error. */
export function readZipDirectory(bytes: Uint8Array): ZipEntry[] {
  if (bytes.length > MAX_FILE_BYTES) throw new AppError("import_too_large", { reason: "file" });
  if (bytes.length < 22) throw zipFault();
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const eocd = endRecord(bytes, view);
  const disk = view.getUint16(eocd + 4, true);
  const directoryDisk = view.getUint16(eocd + 6, true);
  const countOnDisk = view.getUint16(eocd + 8, true);
  const count = view.getUint16(eocd + 10, true);
  const directorySize = view.getUint32(eocd + 12, true);
  const directoryStart = view.getUint32(eocd + 16, true);
  if (disk !== 0 || directoryDisk !== 0 || countOnDisk !== count) throw zipFault();
  if (count === 0 || count > MAX_ENTRIES) throw zipFault();
  // The directory ends right at the end record: nothing between them for another reader to take as an offset.
  if (directoryStart + directorySize !== eocd) throw zipFault();

  const names = new TextDecoder("utf-8", { fatal: true });
  const entries: ZipEntry[] = [];
  const spans: [number, number][] = [];
  const keys = new Set<string>();
  // Every consecutive record, as a reader walks them, not just as many as the end record counts.
  for (let at = directoryStart; at < eocd; ) {
    if (entries.length === count || at + 46 > eocd || view.getUint32(at, true) !== CENTRAL_SIGNATURE) throw zipFault();
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    const compressedSize = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const startDisk = view.getUint16(at + 34, true);
    const localStart = view.getUint32(at + 42, true);
    const nameBytes = bytes.subarray(at + 46, at + 46 + nameLength);
    const next = at + 46 + nameLength + extraLength + commentLength;
    if (next > eocd) throw zipFault();
    // Encrypted parts, other methods, other disks and 4 GiB markers have no place in a 20 MiB workbook.
    if (flags & 1 || (method !== 0 && method !== 8) || startDisk !== 0) throw zipFault();
    if (compressedSize === ZIP64_MARK || size === ZIP64_MARK || localStart === ZIP64_MARK) throw zipFault();
    if (!extraFieldsAllowed(view, at + 46 + nameLength, extraLength)) throw zipFault();
    let name: string;
    try {
      name = names.decode(nameBytes);
    } catch {
      throw zipFault();
    }
    if (name === "") throw zipFault();
    const key = nameKey(name);
    if (keys.has(key)) throw zipFault("duplicate_part");
    keys.add(key);

    // The local header must name the same part: readers take the name from there.
    if (localStart + 30 > directoryStart || view.getUint32(localStart, true) !== LOCAL_SIGNATURE) throw zipFault();
    const localNameLength = view.getUint16(localStart + 26, true);
    const localExtraLength = view.getUint16(localStart + 28, true);
    if (!sameBytes(bytes.subarray(localStart + 30, localStart + 30 + localNameLength), nameBytes)) throw zipFault();
    const dataStart = localStart + 30 + localNameLength + localExtraLength;
    if (dataStart + compressedSize > directoryStart) throw zipFault();
    entries.push({ name, method, compressedSize, size, dataStart });
    spans.push([localStart, dataStart + compressedSize]);
    at = next;
  }
  if (entries.length !== count) throw zipFault();
  // Parts that share bytes would unpack the same data many times over.
  spans.sort((a, b) => a[0] - b[0]);
  for (let i = 1; i < spans.length; i++) if (spans[i][0] < spans[i - 1][1]) throw zipFault();
  const declared = entries.reduce((sum, entry) => sum + entry.size, 0);
  if (declared > MAX_EXPANDED_BYTES) throw new AppError("import_too_large", { reason: "unpacked" });
  return entries;
}

/**
 * Unpacks one part in pieces to `onChunk`, refusing it once it passes
 * `maxBytes` ("import_too_large") or its own declared size, or ends short of
 * it ("import_bad_file"). `onChunk` may throw to stop early.
 */
export async function unpackEntry(
  bytes: Uint8Array,
  entry: ZipEntry,
  maxBytes: number,
  onChunk: (chunk: Uint8Array, last: boolean) => void,
): Promise<void> {
  if (entry.size > maxBytes) throw new AppError("import_too_large", { reason: "part", mb: Math.floor(maxBytes / 2 ** 20) });
  const data = bytes.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
  if (entry.method === 0) {
    if (data.length !== entry.size) throw zipFault();
    onChunk(data, true);
    return;
  }
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  const reader = stream.getReader();
  let total = 0;
  try {
    for (;;) {
      let read: ReadableStreamReadResult<Uint8Array>;
      try {
        read = await reader.read();
      } catch {
        throw zipFault();
      }
      if (read.done) break;
      total += read.value.length;
      // Stopped at once: the real size, not the declared one, is what memory and time pay for.
      if (total > entry.size) throw zipFault();
      onChunk(read.value, false);
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  if (total !== entry.size) throw zipFault();
  onChunk(new Uint8Array(0), true);
}
