import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { AUTO_KEEP, createBrowserBackend } from "./browser_backend";

const image = (n: number) => Uint8Array.of(n, n, n);

describe("browser backend", () => {
  it("has nothing on a new installation and keeps the live image across page loads", async () => {
    const factory = new IDBFactory();
    expect(await createBrowserBackend(factory).load()).toBeUndefined();
    await createBrowserBackend(factory).save(image(1));
    await createBrowserBackend(factory).save(image(2));
    expect(await createBrowserBackend(factory).load()).toEqual(image(2));
  });

  it("keeps the first snapshot of a day", async () => {
    const backend = createBrowserBackend(new IDBFactory());
    await backend.autoSnapshot("2025-03-01", image(1));
    await backend.autoSnapshot("2025-03-01", image(2));
    expect(await backend.loadSnapshot("2025-03-01")).toEqual(image(1));
    expect(await backend.loadSnapshot("2025-03-02")).toBeUndefined();
  });

  it("keeps seven days: an eighth, newer day drops the oldest", async () => {
    const backend = createBrowserBackend(new IDBFactory());
    const days = ["2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07"];
    for (const [i, day] of days.entries()) await backend.autoSnapshot(day, image(i));
    expect(await backend.listSnapshots()).toEqual([...days].reverse());
    await backend.autoSnapshot("2025-03-10", image(9));
    const kept = await backend.listSnapshots();
    expect(kept).toHaveLength(AUTO_KEEP);
    expect(kept[0]).toBe("2025-03-10");
    expect(kept).not.toContain("2025-03-01");
    expect(await backend.loadSnapshot("2025-03-01")).toBeUndefined();
    expect(await backend.loadSnapshot("2025-03-02")).toEqual(image(1));
    // The live image is not a snapshot and is never pruned.
    await backend.save(image(7));
    await backend.autoSnapshot("2025-03-11", image(10));
    expect(await backend.load()).toEqual(image(7));
  });

  it("sets a damaged live image aside under a dated key, leaving the snapshots alone", async () => {
    const factory = new IDBFactory();
    const backend = createBrowserBackend(factory);
    await backend.save(image(1));
    await backend.autoSnapshot("2025-03-01", image(2));
    const kept = await backend.keepDamaged();
    expect(kept.files).toHaveLength(1);
    expect(kept.files[0]).toMatch(/^damaged:\d{4}-\d\d-\d\dT/);
    expect(await backend.load()).toBeUndefined();
    expect(await backend.listSnapshots()).toEqual(["2025-03-01"]);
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
});
