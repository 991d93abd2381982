import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Actor } from "../base";
import { openDatabase, runMigrations } from "../db";
import { ApplicationStore } from "./application_store";
import { Autosave } from "./autosave";
import { RESTORED_BY_KEY } from "./local_markers";
import { MemoryBackend } from "./memory_backend";

const clock = () => new Date("2025-03-01T08:00:00.000Z");
const manager: Actor = { id: 1, username: "sara", display_name: "Sara", role: "manager", active: 1 };

// Node has no local storage of its own.
if (!("localStorage" in globalThis)) {
  const items = new Map<string, string>();
  Object.assign(globalThis, {
    localStorage: {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => void items.set(k, String(v)),
      removeItem: (k: string) => void items.delete(k),
    },
  });
}

/** An image holding one product named `name`, and what `plant` adds. */
async function imageWith(name: string, plant = ""): Promise<Uint8Array> {
  const db = await openDatabase();
  await runMigrations(db);
  await db.run("INSERT INTO products (sku, name, price_sell) VALUES (?, ?, 100)", [name, name]);
  if (plant) await db.exec(plant);
  const image = await db.snapshot();
  await db.close();
  return image;
}

/** What makes a shop set up: a shop manager. */
const SET_UP = "INSERT INTO users (username, display_name, password_hash, role) VALUES ('sara', 'Sara', 'x', 'manager')";

const productNames = async (store: ApplicationStore) =>
  (await (await store.open()).all<{ name: string }>("SELECT name FROM products")).map((r) => r.name);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  localStorage.removeItem(RESTORED_BY_KEY);
});
afterEach(() => vi.useRealTimers());

describe("application store", () => {
  it("creates and migrates a new installation, marks its first start and stores it, without a snapshot until the shop is set up", async () => {
    const backend = new MemoryBackend();
    const store = new ApplicationStore(backend, { clock });
    const db = await store.open();
    expect(await store.open()).toBe(db);
    const state = await db.all<{ key: string; value: string }>("SELECT key, value FROM app_state ORDER BY key");
    expect(state.map((r) => r.key)).toEqual(["install_day", "install_id"]);
    expect(state[0].value).toBe("2025-03-01");
    expect(state[1].value).toMatch(/^[0-9a-f]{32}$/);
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["save"]));
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.snapshots.size).toBe(0);

    // Setup's change asks for the day's snapshot: the shop as set up, with what it holds.
    await db.exec(`${SET_UP}; INSERT INTO sequences (name, value) VALUES ('invoice', 12)`);
    await vi.waitFor(() => expect(backend.snapshots.has("2025-03-01")).toBe(true));
    expect(backend.labels.get("2025-03-01")).toEqual({ sales: 12, last: null });
    const snapshot = await openDatabase({ data: backend.snapshots.get("2025-03-01") });
    expect(await snapshot.get("SELECT username FROM users")).toEqual({ username: "sara" });
    await snapshot.close();

    // The next start loads that image and leaves the installation marks alone.
    const next = await new ApplicationStore(backend, { clock: () => new Date("2025-04-01T08:00:00Z") }).open();
    expect(await next.all("SELECT key, value FROM app_state ORDER BY key")).toEqual(state);
  });

  it("saves at once when the page is hidden, without waiting for the timer", async () => {
    const backend = new MemoryBackend();
    const events = new EventTarget();
    const db = await new ApplicationStore(backend, { clock, events }).open();
    await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('a', 'a', 1)");
    // Fake timers never run out here: only the pagehide save can store this.
    events.dispatchEvent(new Event("pagehide"));
    await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["save"]));
    const reopened = new MemoryBackend();
    reopened.live = backend.live;
    expect(await productNames(new ApplicationStore(reopened, { clock }))).toEqual(["a"]);
  });

  it("saves nothing when the stored image cannot be opened", async () => {
    const backend = new MemoryBackend();
    const damaged = new Uint8Array(4096).fill(0x55);
    damaged.set(new TextEncoder().encode("SQLite format 3\0"));
    backend.live = damaged;
    await expect(new ApplicationStore(backend, { clock }).open()).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.writes).toEqual([]);
    expect(backend.live).toBe(damaged);
  });

  it("restores: the restored image is stored, the old database never reaches the backend again, and the next start logs who restored", async () => {
    const backend = new MemoryBackend();
    backend.live = await imageWith("old");
    const store = new ApplicationStore(backend, { clock });
    const old = await store.open();
    await old.run("INSERT INTO products (sku, name, price_sell) VALUES ('late', 'late', 1)");
    const restored = await imageWith("restored");
    const writesBefore = backend.writes.length;

    await store.restore(restored, manager);

    // What is stored is the image as checked: its data, with the program's own schema.
    expect(backend.writes.slice(writesBefore)).toEqual([{ kind: "save", image: expect.any(Uint8Array) }]);
    expect(localStorage.getItem(RESTORED_BY_KEY)).toBe("sara");
    // A late request on the old handle fails instead of vanishing, and no save follows.
    await expect(old.run("INSERT INTO products (sku, name, price_sell) VALUES ('lan', 'lan', 1)")).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(1000);
    expect(backend.writes.slice(writesBefore)).toHaveLength(1);

    // The reload: the restored data, its audit log ending with the restore entry, the marker consumed.
    const reloaded = new ApplicationStore(backend, { clock: () => new Date("2025-03-01T08:00:01.000Z") });
    expect(await productNames(reloaded)).toEqual(["restored"]);
    const last = await (await reloaded.open()).get<Record<string, unknown>>(
      "SELECT user_id, action, entity, entity_id, diff FROM audit_log ORDER BY id DESC LIMIT 1",
    );
    expect(last).toEqual({
      user_id: null,
      action: "restore",
      entity: "database",
      entity_id: null,
      diff: JSON.stringify({ by: "sara", at: "2025-03-01T08:00:01.000Z" }),
    });
    expect(localStorage.getItem(RESTORED_BY_KEY)).toBeNull();
  });

  it("keeps the open database when the restored image cannot be stored", async () => {
    const backend = new MemoryBackend();
    const store = new ApplicationStore(backend, { clock, log: () => undefined });
    const db = await store.open();
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(() => expect(backend.live).toBeDefined());
    const save = backend.save.bind(backend);
    backend.save = vi.fn(save).mockRejectedValueOnce(new Error("io: disk full"));
    await expect(store.restore(await imageWith("restored"), manager)).rejects.toThrow("io: disk full");
    expect(localStorage.getItem(RESTORED_BY_KEY)).toBeNull();
    await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('kept', 'kept', 1)");
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(async () =>
      expect(await productNames(new ApplicationStore(backend, { clock }))).toEqual(["kept"]),
    );
  });

  it("waits for a save already under way, so the old database never overwrites the restored one", async () => {
    const backend = new MemoryBackend();
    const retire = vi.spyOn(Autosave.prototype, "retire");
    const store = new ApplicationStore(backend, { clock });
    const db = await store.open();
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(() => expect(backend.live).toBeDefined());
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const save = backend.save.bind(backend);
    let saving = false;
    backend.save = vi.fn(async (image: Uint8Array) => {
      saving = true;
      await gate;
      await save(image);
    });
    await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('old', 'old', 1)");
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(() => expect(saving).toBe(true)); // the old shop's save is running
    backend.save = vi.fn(save); // the restore's own save is not held back
    const restored = await imageWith("restored");
    const restoring = store.restore(restored, manager);
    // The restore has stopped the autosave; only then does the old save finish.
    await vi.waitFor(() => expect(retire).toHaveBeenCalled());
    release();
    await restoring;
    retire.mockRestore();
    expect(await productNames(new ApplicationStore(backend, { clock }))).toEqual(["restored"]);
  });

  it.each([
    ["bytes that are not a database image", manager, async () => new Uint8Array(99), "backup_invalid"],
    [
      "an image whose header is right but whose pages are not",
      manager,
      async () => {
        const damaged = new Uint8Array(4096).fill(0x55);
        damaged.set(new TextEncoder().encode("SQLite format 3\0"));
        return damaged;
      },
      "backup_invalid",
    ],
    [
      "an image that cannot be brought up to date",
      manager,
      async () => {
        const db = await openDatabase();
        await runMigrations(db, 3);
        await db.exec("CREATE TABLE devices (id INTEGER PRIMARY KEY)"); // makes migration 4 fail
        return db.snapshot();
      },
      "backup_invalid",
    ],
    ["an image with a trigger of its own", manager, async () => imageWith("x", "CREATE TRIGGER t AFTER INSERT ON audit_log BEGIN DELETE FROM products; END"), "backup_invalid"],
  ])("refuses a restore of %s and keeps the open database", async (_, actor, make, code) => {
    const backend = new MemoryBackend();
    const store = new ApplicationStore(backend, { clock });
    const db = await store.open();
    const image = await make();
    await expect(store.restore(image, actor)).rejects.toMatchObject({ code });
    // Nothing of the image was stored, and the open database is still live: a change is saved as before.
    await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('kept', 'kept', 1)");
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(async () => expect(await productNames(new ApplicationStore(backend, { clock }))).toEqual(["kept"]));
  });

  describe("saving only what changed", () => {
    /** A backend holding a shop that has been started once (its first-start marks stored). */
    async function startedShop(): Promise<MemoryBackend> {
      const backend = new MemoryBackend();
      backend.live = await imageWith("kept", SET_UP);
      await new ApplicationStore(backend, { clock }).open();
      await vi.advanceTimersByTimeAsync(150);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toContain("save"));
      backend.writes.splice(0);
      backend.snapshots.clear();
      return backend;
    }

    it("a start with nothing changed stores nothing once the day has its snapshot; each change is stored once, and a new day's first change gives its snapshot", async () => {
      const backend = await startedShop();
      backend.snapshots.set("2025-03-01", backend.live!);
      let now = new Date("2025-03-01T08:00:00.000Z");
      const store = new ApplicationStore(backend, { clock: () => now });
      const db = await store.open();
      await db.get("SELECT count(*) FROM products");
      await vi.advanceTimersByTimeAsync(1000);
      expect(backend.writes).toEqual([]);

      await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('new', 'new', 1)");
      await vi.advanceTimersByTimeAsync(150);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["save"]));

      now = new Date("2025-03-02T08:00:00.000Z");
      await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('next', 'next', 1)");
      await vi.advanceTimersByTimeAsync(150);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["save", "autoSnapshot", "save"]));
      expect((backend.writes[1] as { day: string }).day).toBe("2025-03-02");
      const snapshot = await openDatabase({ data: backend.snapshots.get("2025-03-02") });
      expect((await snapshot.all<{ name: string }>("SELECT name FROM products")).map((r) => r.name)).toEqual(["kept", "new", "next"]);
      await snapshot.close();
      expect(await productNames(new ApplicationStore(backend, { clock }))).toEqual(["kept", "new", "next"]);
    });

    it("a start on a day without a snapshot offers the loaded image as that day's snapshot, labelled, without storing it again", async () => {
      const backend = await startedShop();
      const store = new ApplicationStore(backend, { clock });
      const db = await store.open();
      await vi.advanceTimersByTimeAsync(150);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["autoSnapshot"]));
      expect(backend.labels.get("2025-03-01")).toEqual({ sales: 0, last: null });
      // Later changes the same day leave the day's snapshot as it is.
      await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('later', 'later', 1)");
      await vi.advanceTimersByTimeAsync(150);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["autoSnapshot", "save"]));
      const snapshot = await new ApplicationStore(Object.assign(new MemoryBackend(), { live: backend.snapshots.get("2025-03-01") }), { clock });
      expect(await productNames(snapshot)).toEqual(["kept"]);
    });

    it("a change whose save failed is stored by the retry, with nothing else written meanwhile", async () => {
      const backend = await startedShop();
      backend.snapshots.set("2025-03-01", backend.live!);
      const save = backend.save.bind(backend);
      let failing = true;
      backend.save = async (image) => {
        if (failing) throw new Error("disk full");
        return save(image);
      };
      const db = await new ApplicationStore(backend, { clock, log: () => {} }).open();
      await db.run("INSERT INTO products (sku, name, price_sell) VALUES ('sold', 'sold', 1)");
      await vi.advanceTimersByTimeAsync(150);
      failing = false;
      await vi.advanceTimersByTimeAsync(2000);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["save"]));
      expect(await productNames(new ApplicationStore(backend, { clock }))).toEqual(["kept", "sold"]);
    });

    it("a migration that changed the loaded image is stored", async () => {
      const backend = new MemoryBackend();
      const old = await openDatabase();
      await old.run("CREATE TABLE leftover (x)");
      backend.live = await old.snapshot();
      await old.close();
      backend.snapshots.set("2025-03-01", backend.live);
      await new ApplicationStore(backend, { clock }).open();
      await vi.advanceTimersByTimeAsync(150);
      await vi.waitFor(() => expect(backend.writes.map((w) => w.kind)).toEqual(["save"]));
    });
  });

  describe("recovery after a start that failed", () => {
    const damagedImage = () => {
      const damaged = new Uint8Array(4096).fill(0x55);
      damaged.set(new TextEncoder().encode("SQLite format 3\0"));
      return damaged;
    };

    it("sets the damaged database aside, stores the image and starts with it, the restore entry naming no user", async () => {
      const backend = new MemoryBackend();
      const damaged = damagedImage();
      backend.live = damaged;
      const store = new ApplicationStore(backend, { clock });
      await expect(store.open()).rejects.toThrow();
      const snapshot = await imageWith("yesterday");

      const kept = await store.recover(snapshot);

      expect(kept).toEqual({ folder: "memory", files: ["damaged-1"] });
      expect(backend.kept.get("damaged-1")).toBe(damaged);
      expect(await productNames(store)).toEqual(["yesterday"]);
      const last = await (await store.open()).get<{ action: string; diff: string }>(
        "SELECT action, diff FROM audit_log ORDER BY id DESC LIMIT 1",
      );
      expect(last).toEqual({ action: "restore", diff: JSON.stringify({ by: "", at: "2025-03-01T08:00:00.000Z" }) });
    });

    it.each([
      ["not a database image", async () => new Uint8Array(50)],
      ["an image that does not open", async () => damagedImage()],
      ["an image with a view of its own", async () => imageWith("x", "CREATE VIEW v AS SELECT 1")],
    ])("refuses %s and leaves the damaged database where it was", async (_, image) => {
      const backend = new MemoryBackend();
      const damaged = damagedImage();
      backend.live = damaged;
      const store = new ApplicationStore(backend, { clock });
      await expect(store.open()).rejects.toThrow();
      await expect(store.recover(await image())).rejects.toMatchObject({ code: "backup_invalid" });
      expect(backend.live).toBe(damaged);
      expect(backend.kept.size).toBe(0);
    });

    it("is refused while the database is open", async () => {
      const backend = new MemoryBackend();
      const store = new ApplicationStore(backend, { clock });
      await store.open();
      await expect(store.recover(await imageWith("other"))).rejects.toThrow("recover: the database is open");
      expect(backend.kept.size).toBe(0);
    });
  });
});
