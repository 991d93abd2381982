import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { AUTO_KEEP, createBrowserBackend } from "./browser_backend";

const image = (n: number) => Uint8Array.of(n, n, n);
/** `length` bytes counting up from `seed`. */
const bytes = (length: number, seed = 0) => Uint8Array.from({ length }, (_, i) => (seed + i) & 255);

/** Every key and value of the store, as the page would find them. */
async function stored(factory: IDBFactory): Promise<Map<string, unknown>> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const open = factory.open("qantel", 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => resolve(open.result);
  });
  const store = db.transaction("kv", "readwrite").objectStore("kv");
  const [keys, values] = await Promise.all(
    [store.getAllKeys(), store.getAll()].map(
      (req) => new Promise<unknown[]>((resolve) => (req.onsuccess = () => resolve(req.result as unknown[]))),
    ),
  );
  db.close();
  return new Map(keys.map((k, i) => [String(k), values[i]]));
}

async function removeKey(factory: IDBFactory, key: string): Promise<void> {
  const db = await new Promise<IDBDatabase>((resolve) => {
    const open = factory.open("qantel", 1);
    open.onsuccess = () => resolve(open.result);
  });
  await new Promise<void>((resolve) => {
    const tx = db.transaction("kv", "readwrite");
    tx.objectStore("kv").delete(key);
    tx.oncomplete = () => resolve();
  });
  db.close();
}

const LABEL = { sales: 3, last: "2025-02-28T18:00:00.000Z" };

describe("browser backend", () => {
  it("has nothing on a new installation and keeps the live image across page loads", async () => {
    const factory = new IDBFactory();
    expect(await createBrowserBackend(factory).load()).toBeUndefined();
    await createBrowserBackend(factory).save(image(1));
    await createBrowserBackend(factory).save(image(2));
    expect(await createBrowserBackend(factory).load()).toEqual(image(2));
  });

  it("keeps the first snapshot of a day, with what it holds", async () => {
    const backend = createBrowserBackend(new IDBFactory());
    await backend.autoSnapshot("2025-03-01", image(1), LABEL);
    await backend.autoSnapshot("2025-03-01", image(2), { sales: 99, last: null });
    expect(await backend.loadSnapshot("2025-03-01")).toEqual(image(1));
    expect(await backend.listSnapshots()).toEqual([{ day: "2025-03-01", label: LABEL }]);
    expect(await backend.loadSnapshot("2025-03-02")).toBeUndefined();
  });

  it("keeps seven days: an eighth, newer day drops the oldest", async () => {
    const backend = createBrowserBackend(new IDBFactory());
    const days = ["2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07"];
    for (const [i, day] of days.entries()) await backend.autoSnapshot(day, image(i), LABEL);
    expect((await backend.listSnapshots()).map((e) => e.day)).toEqual([...days].reverse());
    await backend.autoSnapshot("2025-03-10", image(9), LABEL);
    const kept = (await backend.listSnapshots()).map((e) => e.day);
    expect(kept).toHaveLength(AUTO_KEEP);
    expect(kept[0]).toBe("2025-03-10");
    expect(kept).not.toContain("2025-03-01");
    expect(await backend.loadSnapshot("2025-03-01")).toBeUndefined();
    expect(await backend.loadSnapshot("2025-03-02")).toEqual(image(1));
    // The live image is not a snapshot and is never pruned.
    await backend.save(image(7));
    await backend.autoSnapshot("2025-03-11", image(10), LABEL);
    expect(await backend.load()).toEqual(image(7));
  });

  it("sets a damaged live image aside under a dated key, leaving the snapshots alone", async () => {
    const factory = new IDBFactory();
    const backend = createBrowserBackend(factory);
    await backend.save(image(1));
    await backend.autoSnapshot("2025-03-01", image(2), LABEL);
    const kept = await backend.keepDamaged();
    expect(kept.files).toHaveLength(1);
    expect(kept.files[0]).toMatch(/^damaged:\d{4}-\d\d-\d\dT/);
    expect(await backend.load()).toBeUndefined();
    expect(await backend.listSnapshots()).toEqual([{ day: "2025-03-01", label: LABEL }]);
    const raw = await new Promise<unknown>((resolve, reject) => {
      const open = factory.open("qantel", 1);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const get = open.result.transaction("kv").objectStore("kv").get(kept.files[0]);
        get.onsuccess = () => resolve(get.result);
      };
    });
    expect(raw).toEqual(image(1));
    expect((await backend.keepDamaged()).files).toEqual([]);
  });

  describe("an image larger than one piece", () => {
    const PIECE = 4;

    it.each([
      ["three pieces, the last one short", 10, ["piece:db:0", "piece:db:1", "piece:db:2"]],
      ["exactly two pieces", 8, ["piece:db:0", "piece:db:1"]],
      ["one piece: kept whole", 4, []],
    ])("is stored as %s, and a later save leaves no piece it no longer has", async (_, length, pieces) => {
      const factory = new IDBFactory();
      const backend = createBrowserBackend(factory, PIECE);
      await backend.save(bytes(13, 7)); // four pieces first
      await backend.save(bytes(length));
      expect(await createBrowserBackend(factory, PIECE).load()).toEqual(bytes(length));
      const kv = await stored(factory);
      expect([...kv.keys()].filter((k) => k.startsWith("piece:")).sort()).toEqual(pieces);
      expect(kv.get("db")).toEqual(pieces.length ? { pieces: pieces.length, length } : bytes(length));
      for (const k of pieces) expect((kv.get(k) as Uint8Array).byteLength).toBeLessThanOrEqual(PIECE);
    });

    it("refuses to load an image with a piece missing, rather than a short one", async () => {
      const factory = new IDBFactory();
      await createBrowserBackend(factory, PIECE).save(bytes(10));
      await removeKey(factory, "piece:db:1");
      await expect(createBrowserBackend(factory, PIECE).load()).rejects.toThrow(/incomplete/);
    });

    it("keeps snapshots in pieces, drops a pruned day's pieces and moves a damaged image's pieces aside", async () => {
      const factory = new IDBFactory();
      const backend = createBrowserBackend(factory, PIECE);
      const days = ["2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-08"];
      for (const [i, day] of days.entries()) await backend.autoSnapshot(day, bytes(9, i), LABEL);
      expect(await backend.loadSnapshot("2025-03-08")).toEqual(bytes(9, 7));
      expect((await backend.listSnapshots()).map((e) => e.day)).toEqual(days.slice(1).reverse());
      await backend.save(bytes(9, 50));
      const kept = await backend.keepDamaged();
      const kv = await stored(factory);
      // The pruned day's pieces and label are gone with it.
      expect([...kv.keys()].filter((k) => k.includes("2025-03-01") || k.startsWith("piece:db:"))).toEqual([]);
      expect(kv.get(kept.files[0])).toEqual({ pieces: 3, length: 9 });
      const moved = [0, 1, 2].map((n) => kv.get(`piece:${kept.files[0]}:${n}`) as Uint8Array);
      expect(Uint8Array.from(moved.flatMap((p) => [...p]))).toEqual(bytes(9, 50));
      expect(await backend.load()).toBeUndefined();
    });
  });
});
