// What each commit wrote to a database file, as byte ranges: the engine's
// file calls (the WebAssembly module's imports) are wrapped so that every
// write to a watched database file is seen with the bytes it replaced.
// Writes collect per file until `take` (after a commit: one change record)
// or `drop` (after a rollback, which has written the old pages back).
//
// The import names are those of the sql.js release pinned in package.json;
// `selfTest` checks the whole path on a scratch database, and a failing check
// switches capturing off (the caller then saves whole images).

/** One write of the record: `bytes` go at `offset` of the file. */
export interface ChangedRange {
  offset: number;
  bytes: Uint8Array;
}

export interface CapturedChange {
  ranges: ChangedRange[];
}

/** The file calls of the engine that matter here, by role. */
const IMPORTS = {
  openat: "x",
  close: "e",
  seek: "E",
  read: "t",
  write: "q",
  truncate: "J",
} as const;

/** Bytes that differ less than this far apart travel as one range. */
const MERGE_GAP = 16;
const SCRATCH_BYTES = 64 * 1024;

type Fn = (...args: never[]) => unknown;
type ImportObject = Record<string, Record<string, unknown>>;

interface Written {
  /** The file's bytes before the window's first write here (shorter past the old end). */
  old: Uint8Array | undefined;
  now: Uint8Array;
}

class Window {
  readonly writes = new Map<number, Written>();
  /** Writes overlapped unlike extents: the record carries whole writes, in order. */
  irregular = false;
  /** A truncation in this window: old bytes past it are no longer the stored ones. */
  truncatedTo = Infinity;

  add(offset: number, old: Uint8Array | undefined, now: Uint8Array): void {
    const known = this.writes.get(offset);
    if (known && known.now.length === now.length) {
      this.writes.delete(offset); // moved to the end: the order is that of the last writes
      this.writes.set(offset, { old: known.old, now });
      return;
    }
    if (known || this.overlaps(offset, now.length)) this.irregular = true;
    this.writes.delete(offset);
    this.writes.set(offset, { old: offset + now.length > this.truncatedTo ? undefined : old, now });
  }

  private overlaps(offset: number, length: number): boolean {
    for (const [at, w] of this.writes) if (at < offset + length && offset < at + w.now.length) return true;
    return false;
  }

  ranges(): ChangedRange[] {
    const out: ChangedRange[] = [];
    for (const [offset, w] of this.writes) {
      if (this.irregular || w.old === undefined) out.push({ offset, bytes: w.now });
      else changedRanges(offset, w.old, w.now, out);
    }
    return out;
  }
}

/** The runs of `now` that differ from `old` (missing old bytes count as zero). */
export function changedRanges(offset: number, old: Uint8Array, now: Uint8Array, out: ChangedRange[] = []): ChangedRange[] {
  const n = now.length;
  let i = 0;
  while (i < n) {
    while (i < n && now[i] === (i < old.length ? old[i] : 0)) i++;
    if (i >= n) break;
    const start = i;
    let end = i + 1;
    let same = 0;
    for (let j = end; j < n && same < MERGE_GAP; j++) {
      if (now[j] === (j < old.length ? old[j] : 0)) same++;
      else {
        same = 0;
        end = j + 1;
      }
    }
    out.push({ offset: offset + start, bytes: now.slice(start, end) });
    i = end;
  }
  return out;
}

export class PageCapture {
  private memory: WebAssembly.Memory | undefined;
  private scratch = 0;
  /** Open descriptors of database files, by file name. */
  private readonly files = new Map<number, string>();
  private readonly positions = new Map<number, number>();
  private readonly windows = new Map<string, Window>();
  private original: Record<keyof typeof IMPORTS, Fn> | undefined;
  private working = false;

  /** Wraps the engine's imports; answers false when they are not the expected ones. */
  wrap(imports: ImportObject): boolean {
    const table = imports.a;
    if (!table) return false;
    const original = {} as Record<keyof typeof IMPORTS, Fn>;
    for (const [role, name] of Object.entries(IMPORTS) as [keyof typeof IMPORTS, string][]) {
      const fn = table[name];
      if (typeof fn !== "function") return false;
      original[role] = fn as Fn;
    }
    this.original = original;
    const call = (fn: Fn, args: unknown[]) => (fn as (...a: unknown[]) => unknown)(...args);
    table[IMPORTS.openat] = (...args: unknown[]) => {
      const fd = call(original.openat, args) as number;
      if (fd >= 0) {
        const path = this.text(args[1] as number);
        const name = path.replace(/^\/+/, "");
        if (/^dbfile_\d+$/.test(name)) this.files.set(fd, name);
      }
      return fd;
    };
    table[IMPORTS.close] = (...args: unknown[]) => {
      this.files.delete(args[0] as number);
      this.positions.delete(args[0] as number);
      return call(original.close, args);
    };
    table[IMPORTS.seek] = (...args: unknown[]) => {
      const rc = call(original.seek, args);
      const fd = args[0] as number;
      if (rc === 0 && this.files.has(fd)) {
        this.positions.set(fd, Number(new BigInt64Array(this.heap().buffer, args[3] as number, 1)[0]));
      }
      return rc;
    };
    table[IMPORTS.write] = (...args: unknown[]) => {
      const fd = args[0] as number;
      const name = this.files.get(fd);
      const window = name === undefined ? undefined : this.windows.get(name);
      if (!window || this.working) return call(original.write, args);
      const at = this.positions.get(fd) ?? 0;
      const now = this.gather(args[1] as number, args[2] as number);
      const old = this.readAt(fd, at, now.length);
      const rc = call(original.write, args);
      if (rc === 0) {
        window.add(at, old, now);
        this.positions.set(fd, at + now.length);
      }
      return rc;
    };
    table[IMPORTS.truncate] = (...args: unknown[]) => {
      const rc = call(original.truncate, args);
      const name = this.files.get(args[0] as number);
      const window = name === undefined ? undefined : this.windows.get(name);
      if (rc === 0 && window) window.truncatedTo = Math.min(window.truncatedTo, Number(args[1]));
      return rc;
    };
    return true;
  }

  /** Once the module runs: its memory, and room for reading old bytes. */
  attach(memory: WebAssembly.Memory, malloc: (bytes: number) => number): void {
    this.memory = memory;
    this.scratch = malloc(SCRATCH_BYTES + 16);
  }

  get ready(): boolean {
    return this.original !== undefined && this.memory !== undefined && this.scratch !== 0;
  }

  /** Starts collecting the writes to the database file `name`. */
  watch(name: string): void {
    this.windows.set(name, new Window());
  }

  unwatch(name: string): void {
    this.windows.delete(name);
  }

  /** What was written since the last take or drop; undefined when nothing changed. */
  take(name: string): CapturedChange | undefined {
    const window = this.windows.get(name);
    if (!window || window.writes.size === 0) return undefined;
    this.windows.set(name, new Window());
    const ranges = window.ranges();
    return ranges.length > 0 ? { ranges } : undefined;
  }

  /** Forgets the writes since the last take (a rollback put the old bytes back). */
  drop(name: string): void {
    if (this.windows.has(name)) this.windows.set(name, new Window());
  }

  private heap(): Uint8Array {
    return new Uint8Array(this.memory!.buffer);
  }

  private text(pointer: number): string {
    const heap = this.heap();
    let end = pointer;
    while (heap[end] !== 0) end++;
    return new TextDecoder().decode(heap.subarray(pointer, end));
  }

  /** The bytes of an iovec list, copied out of the module's memory. */
  private gather(iov: number, count: number): Uint8Array {
    const words = new Uint32Array(this.memory!.buffer);
    let total = 0;
    for (let i = 0; i < count; i++) total += words[(iov >> 2) + i * 2 + 1]!;
    const out = new Uint8Array(total);
    const heap = this.heap();
    let at = 0;
    for (let i = 0; i < count; i++) {
      const ptr = words[(iov >> 2) + i * 2]!;
      const len = words[(iov >> 2) + i * 2 + 1]!;
      out.set(heap.subarray(ptr, ptr + len), at);
      at += len;
    }
    return out;
  }

  /** Reads up to `length` bytes at `offset` through the engine's own calls, leaving the position at `offset`. */
  private readAt(fd: number, offset: number, length: number): Uint8Array {
    const { seek, read } = this.original!;
    const out = new Uint8Array(length);
    const base = this.scratch;
    const iov = base + SCRATCH_BYTES; // two words of the iovec, then the count read
    const counted = iov + 8;
    const seekTo = (position: number) =>
      (seek as (...a: unknown[]) => unknown)(fd, BigInt(position), 0, base) as number;
    this.working = true;
    try {
      let done = 0;
      if (seekTo(offset) !== 0) return out.subarray(0, 0);
      while (done < length) {
        const want = Math.min(SCRATCH_BYTES, length - done);
        const words = new Uint32Array(this.memory!.buffer);
        words[iov >> 2] = base;
        words[(iov >> 2) + 1] = want;
        if ((read as (...a: unknown[]) => unknown)(fd, iov, 1, counted) !== 0) break;
        const got = new Uint32Array(this.memory!.buffer)[counted >> 2]!;
        out.set(this.heap().subarray(base, base + got), done);
        done += got;
        if (got < want) break;
      }
      seekTo(offset);
      return out.subarray(0, done);
    } finally {
      this.working = false;
    }
  }
}
