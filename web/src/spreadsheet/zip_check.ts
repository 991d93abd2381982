// Checks an uploaded workbook's zip container before any library unpacks it:
// the file size, the parts' real unpacked size (a zip bomb lies about it) and
// the number of rows of each worksheet, so that a hostile or damaged file is
// refused before it can exhaust memory.
import { AppError } from "../core/base/errors";
import { MAX_DATA_ROWS, MAX_ENTRIES, MAX_EXPANDED_BYTES, MAX_FILE_BYTES } from "./limits";

interface Entry {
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

const bad = () => new AppError("import_bad_file");

function readEntries(bytes: Uint8Array): Entry[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  // The end record sits in the last 22 bytes plus a comment of at most 65,535.
  let eocd = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); i--) {
    if (view.getUint32(i, true) === EOCD_SIGNATURE) {
      eocd = i;
      break;
    }
  }
  if (eocd < 0) throw bad();
  const count = view.getUint16(eocd + 10, true);
  const directorySize = view.getUint32(eocd + 12, true);
  const directoryStart = view.getUint32(eocd + 16, true);
  if (count === 0 || count > MAX_ENTRIES) throw bad();
  if (directoryStart + directorySize > eocd) throw bad();

  const names = new TextDecoder();
  const entries: Entry[] = [];
  let at = directoryStart;
  for (let n = 0; n < count; n++) {
    if (at + 46 > eocd || view.getUint32(at, true) !== CENTRAL_SIGNATURE) throw bad();
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    const compressedSize = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const localStart = view.getUint32(at + 42, true);
    // Encrypted parts, other methods and 4 GiB markers have no place in a 20 MiB workbook.
    if (flags & 1 || (method !== 0 && method !== 8)) throw bad();
    if (compressedSize === ZIP64_MARK || size === ZIP64_MARK || localStart === ZIP64_MARK) throw bad();
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extraLength + commentLength;

    if (localStart + 30 > bytes.length || view.getUint32(localStart, true) !== LOCAL_SIGNATURE) throw bad();
    const dataStart = localStart + 30 + view.getUint16(localStart + 26, true) + view.getUint16(localStart + 28, true);
    if (dataStart + compressedSize > bytes.length) throw bad();
    entries.push({ name, method, compressedSize, size, dataStart });
  }
  return entries;
}

/** Counts `<row` elements across chunks of a worksheet's XML. */
class RowCounter {
  private tail = "";
  count = 0;
  private readonly decoder = new TextDecoder();

  feed(chunk: Uint8Array, last = false): void {
    const text = this.tail + this.decoder.decode(chunk, { stream: !last });
    // Matches starting in the last 64 characters are counted with the next chunk, which sees them whole.
    const limit = last ? text.length : Math.max(0, text.length - 64);
    const pattern = /<(?:[A-Za-z_][\w.-]*:)?row[\s/>]/g;
    for (let match = pattern.exec(text); match && match.index < limit; match = pattern.exec(text)) this.count++;
    this.tail = text.slice(limit);
  }
}

async function unpackedSize(entry: Entry, bytes: Uint8Array, budget: number, rows?: RowCounter): Promise<number> {
  const data = bytes.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
  if (entry.method === 0) {
    rows?.feed(data, true);
    return data.length;
  }
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  const reader = stream.getReader();
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      // Stop at once: the real size, not the declared one, is what memory pays for.
      if (total > budget || total > entry.size) return total;
      rows?.feed(value);
    }
  } catch {
    throw bad();
  } finally {
    reader.cancel().catch(() => {});
  }
  rows?.feed(new Uint8Array(0), true);
  return total;
}

/**
 * Refuses (with an application error) a file over 20 MiB ("import_too_large"),
 * a container that is not a sound zip or whose parts are not what they claim
 * ("import_bad_file"), one that unpacks beyond the limit ("import_too_large"),
 * and a worksheet with more than 100,000 data rows ("import_too_many_rows").
 */
export async function checkWorkbookZip(bytes: Uint8Array): Promise<void> {
  if (bytes.length > MAX_FILE_BYTES) throw new AppError("import_too_large");
  if (bytes.length < 22) throw bad();
  const entries = readEntries(bytes);
  let declared = 0;
  for (const entry of entries) declared += entry.size;
  if (declared > MAX_EXPANDED_BYTES) throw new AppError("import_too_large");

  let used = 0;
  for (const entry of entries) {
    const isSheet = /^xl\/worksheets\/[^/]+\.xml$/i.test(entry.name);
    const rows = isSheet ? new RowCounter() : undefined;
    const size = await unpackedSize(entry, bytes, MAX_EXPANDED_BYTES - used, rows);
    if (used + size > MAX_EXPANDED_BYTES) throw new AppError("import_too_large");
    // A part that unpacks to another size than its directory says is damaged or forged.
    if (size !== entry.size) throw bad();
    used += size;
    if (rows && rows.count > MAX_DATA_ROWS + 1) throw new AppError("import_too_many_rows");
  }
}
