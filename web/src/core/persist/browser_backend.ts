// The backend in an ordinary browser: IndexedDB "qantel", store "kv".
import type { PersistBackend } from "./backend";

export const AUTO_KEEP = 7;
const DB_NAME = "qantel";
const STORE = "kv";
const LIVE_KEY = "db";
const AUTO_PREFIX = "auto:";
const DAMAGED_PREFIX = "damaged:";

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

function asImage(value: unknown): Uint8Array | undefined {
  if (value instanceof Uint8Array) return value.length ? value : undefined;
  if (value instanceof ArrayBuffer) return value.byteLength ? new Uint8Array(value) : undefined;
  return undefined;
}

export function createBrowserBackend(factory: IDBFactory): PersistBackend {
  let opened: Promise<IDBDatabase> | undefined;
  const database = () => (opened ??= openStore(factory));

  async function get(key: string): Promise<Uint8Array | undefined> {
    const tx = (await database()).transaction(STORE, "readonly");
    return asImage(await request(tx.objectStore(STORE).get(key)));
  }

  async function snapshotDays(store: IDBObjectStore): Promise<string[]> {
    const keys = await request(store.getAllKeys());
    return keys
      .filter((k): k is string => typeof k === "string" && k.startsWith(AUTO_PREFIX))
      .map((k) => k.slice(AUTO_PREFIX.length))
      .sort()
      .reverse();
  }

  return {
    load: () => get(LIVE_KEY),
    async save(image) {
      // "strict": complete only once the browser has flushed the write, so
      // a save that answered survives a crash of the browser or the machine.
      const tx = (await database()).transaction(STORE, "readwrite", { durability: "strict" });
      tx.objectStore(STORE).put(image, LIVE_KEY);
      await done(tx);
    },
    async autoSnapshot(day, image) {
      // One readwrite transaction: the check, the write and the pruning cannot interleave.
      const tx = (await database()).transaction(STORE, "readwrite");
      const store = tx.objectStore(STORE);
      const days = await snapshotDays(store);
      if (!days.includes(day)) {
        store.put(image, AUTO_PREFIX + day);
        const kept = [...days, day].sort().reverse();
        for (const old of kept.slice(AUTO_KEEP)) store.delete(AUTO_PREFIX + old);
      }
      await done(tx);
    },
    async listSnapshots() {
      const tx = (await database()).transaction(STORE, "readonly");
      return snapshotDays(tx.objectStore(STORE));
    },
    loadSnapshot: (day) => get(AUTO_PREFIX + day),
    async keepDamaged() {
      // Moved in one transaction: the damaged value is never in neither place.
      const tx = (await database()).transaction(STORE, "readwrite");
      const store = tx.objectStore(STORE);
      const value: unknown = await request(store.get(LIVE_KEY));
      const files: string[] = [];
      if (value !== undefined) {
        const key = DAMAGED_PREFIX + new Date().toISOString();
        store.put(value, key);
        store.delete(LIVE_KEY);
        files.push(key);
      }
      await done(tx);
      return { folder: `IndexedDB "${DB_NAME}"`, files };
    },
  };
}
