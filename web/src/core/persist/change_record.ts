// The wire form of a change record, as the host's journal stores it (all
// integers little-endian):
//   u32 "QJR1" | u32 file length after the commit | u32 n | n bytes: the
//   counters as JSON | u32 ranges | per range: u32 offset, u32 length, bytes
// A batch of records is each record preceded by its u32 length.
import type { ChangeRecord } from "../db/types";

export const RECORD_MAGIC = 0x3152_4a51; // "QJR1"

export function encodeBatch(records: ChangeRecord[]): Uint8Array {
  const counters = records.map((r) => new TextEncoder().encode(JSON.stringify(r.counters)));
  let total = 0;
  records.forEach((r, i) => {
    total += 4 + 16 + counters[i]!.length;
    for (const range of r.ranges) total += 8 + range.bytes.length;
  });
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  let at = 0;
  const u32 = (n: number) => {
    view.setUint32(at, n, true);
    at += 4;
  };
  records.forEach((r, i) => {
    const start = at;
    u32(0); // the record's length, filled in below
    u32(RECORD_MAGIC);
    u32(r.size);
    u32(counters[i]!.length);
    out.set(counters[i]!, at);
    at += counters[i]!.length;
    u32(r.ranges.length);
    for (const range of r.ranges) {
      u32(range.offset);
      u32(range.bytes.length);
      out.set(range.bytes, at);
      at += range.bytes.length;
    }
    view.setUint32(start, at - start - 4, true);
  });
  return out;
}
