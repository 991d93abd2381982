// The backend in an ordinary browser: IndexedDB "qantel", store "kv".
//
// Browsers refuse very large values (Chromium anything over 127 MiB), so an
// image larger than one piece is kept in pieces: under its key a record of
// the piece count and the length, the pieces under "piece:<key>:<n>". An
// image of one piece is kept whole under its key, as it always was. Every
// write of an image, with the removal of pieces it no longer has, is one
// readwrite transaction: all of it lands or none.
import type { PersistBackend, SnapshotEntry, SnapshotLabel } from "./backend";

export const AUTO_KEEP = 7;
/** The largest value the backend stores. */
export const PIECE_BYTES = 16 * 1024 * 1024;
const DB_NAME = "qantel";
const STORE = "kv";
const LIVE_KEY = "db";
const AUTO_PREFIX = "auto:";
/** What a day's snapshot holds, beside it. */
const LABEL_PREFIX = "autolabel:";
const DAMAGED_PREFIX = "damaged:";
const PIECE_PREFIX = "piece:";

interface Pieces {
  pieces: number;
  length: number;
}

const pieceKey = (key: string, n: number) => `${PIECE_PREFIX}${key}:${n}`;

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error("IndexedDB request failed"));
  });
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error("IndexedDB transaction failed"));
    tx.onabort = () => reject(tx.error ?? new Error("IndexedDB transaction aborted"));
  });
}

function openStore(factory: IDBFactory): Promise<IDBDatabase> {
  const req = factory.open(DB_NAME, 1);
  req.onupgradeneeded = () => {
    if (!req.result.objectStoreNames.contains(STORE)) req.result.createObjectStore(STORE);
  };
  return request(req);
}

function asBytes(value: unknown): Uint8Array | undefined {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return undefined;
}

function asLabel(value: unknown): SnapshotLabel | undefined {
  const v = value as Partial<SnapshotLabel> | null;
  return typeof v === "object" && v !== null && Number.isSafeInteger(v.sales) && (v.last === null || typeof v.last === "string")
    ? { sales: v.sales!, last: v.last ?? null }
    : undefined;
}

function asPieces(value: unknown): Pieces | undefined {
  const v = value as Partial<Pieces> | null;
  return typeof v === "object" && v !== null && Number.isSafeInteger(v.pieces) && Number.isSafeInteger(v.length)
    ? { pieces: v.pieces!, length: v.length! }
    : undefined;
}

/** The keys of every piece stored for `key`, whatever their number. */
async function pieceKeys(store: IDBObjectStore, key: string): Promise<string[]> {
  const prefix = `${PIECE_PREFIX}${key}:`;
  const keys = await request(store.getAllKeys());
  return keys.filter((k): k is string => typeof k === "string" && k.startsWith(prefix));
}

/** Reads the image under `key` inside `store`'s transaction; a piece missing or of the wrong size is an error. */
async function readImage(store: IDBObjectStore, key: string): Promise<Uint8Array | undefined> {
  const head: unknown = await request(store.get(key));
  const whole = asBytes(head);
  if (whole) return whole.length ? whole : undefined;
  const record = asPieces(head);
  if (!record) return undefined;
  const image = new Uint8Array(record.length);
  let at = 0;
  for (let n = 0; n < record.pieces; n++) {
    const piece = asBytes(await request(store.get(pieceKey(key, n))));
    if (!piece || at + piece.length > record.length) throw new Error(`IndexedDB: the image under "${key}" is incomplete`);
    image.set(piece, at);
    at += piece.length;
  }
  if (at !== record.length) throw new Error(`IndexedDB: the image under "${key}" is incomplete`);
  return image.length ? image : undefined;
}

/** Writes `image` under `key` inside `store`'s transaction, dropping pieces it no longer has. */
async function writeImage(store: IDBObjectStore, key: string, image: Uint8Array, pieceBytes: number): Promise<void> {
  const stale = await pieceKeys(store, key);
  if (image.length <= pieceBytes) {
    store.put(image, key);
    for (const k of stale) store.delete(k);
    return;
  }
  const pieces = Math.ceil(image.length / pieceBytes);
  // slice, not subarray: a view would be stored with the whole buffer behind it.
  for (let n = 0; n < pieces; n++) store.put(image.slice(n * pieceBytes, (n + 1) * pieceBytes), pieceKey(key, n));
  store.put({ pieces, length: image.length } satisfies Pieces, key);
  const kept = new Set(Array.from({ length: pieces }, (_, n) => pieceKey(key, n)));
  for (const k of stale) if (!kept.has(k)) store.delete(k);
}

async function deleteImage(store: IDBObjectStore, key: string): Promise<void> {
  for (const k of await pieceKeys(store, key)) store.delete(k);
  store.delete(key);
}

export function createBrowserBackend(factory: IDBFactory, pieceBytes = PIECE_BYTES): PersistBackend {
  let opened: Promise<IDBDatabase> | undefined;
  const database = () => (opened ??= openStore(factory));

  async function transaction<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T>): Promise<T> {
    // Writes are "strict": complete only once the browser has flushed them, so
    // a save that answered survives a crash of the browser or the machine.
    const tx = (await database()).transaction(STORE, mode, mode === "readwrite" ? { durability: "strict" } : undefined);
    const finished = done(tx);
    try {
      const result = await work(tx.objectStore(STORE));
      await finished;
      return result;
    } catch (error) {
      finished.catch(() => undefined);
      if (tx.error === null) {
        try {
          tx.abort();
        } catch {
          // already finished
        }
      }
      throw error;
    }
  }

  async function snapshotDays(store: IDBObjectStore): Promise<string[]> {
    const keys = await request(store.getAllKeys());
    return keys
      .filter((k): k is string => typeof k === "string" && k.startsWith(AUTO_PREFIX))
      .map((k) => k.slice(AUTO_PREFIX.length))
      .sort()
      .reverse();
  }

  async function snapshotEntries(store: IDBObjectStore): Promise<SnapshotEntry[]> {
    const entries: SnapshotEntry[] = [];
    for (const day of await snapshotDays(store)) {
      const label = asLabel(await request(store.get(LABEL_PREFIX + day)));
      entries.push(label ? { day, label } : { day });
    }
    return entries;
  }

  return {
    load: () => transaction("readonly", (store) => readImage(store, LIVE_KEY)),
    save: (image) => transaction("readwrite", (store) => writeImage(store, LIVE_KEY, image, pieceBytes)),
    autoSnapshot(day, image, label) {
      // One readwrite transaction: the check, the write and the pruning cannot interleave.
      return transaction("readwrite", async (store) => {
        const days = await snapshotDays(store);
        if (days.includes(day)) return;
        await writeImage(store, AUTO_PREFIX + day, image, pieceBytes);
        store.put({ sales: label.sales, last: label.last }, LABEL_PREFIX + day);
        const kept = [...days, day].sort().reverse();
        for (const old of kept.slice(AUTO_KEEP)) {
          await deleteImage(store, AUTO_PREFIX + old);
          store.delete(LABEL_PREFIX + old);
        }
      });
    },
    listSnapshots: () => transaction("readonly", snapshotEntries),
    loadSnapshot: (day) => transaction("readonly", (store) => readImage(store, AUTO_PREFIX + day)),
    keepDamaged() {
      // Moved in one transaction: the damaged value is never in neither place.
      return transaction("readwrite", async (store) => {
        const value: unknown = await request(store.get(LIVE_KEY));
        const files: string[] = [];
        if (value !== undefined) {
          const key = DAMAGED_PREFIX + new Date().toISOString();
          for (const k of await pieceKeys(store, LIVE_KEY)) {
            store.put(await request(store.get(k)), PIECE_PREFIX + key + k.slice(PIECE_PREFIX.length + LIVE_KEY.length));
          }
          store.put(value, key);
          await deleteImage(store, LIVE_KEY);
          files.push(key);
        }
        return { folder: `IndexedDB "${DB_NAME}"`, files };
      });
    },
  };
}
