import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Autosave, RETRY_MS } from "./autosave";
import { MemoryBackend } from "./memory_backend";

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

/** A database stand-in whose images count up: image n is [n]. */
function countingSource() {
  let n = 0;
  return { snapshot: vi.fn(async () => Uint8Array.of(++n)) };
}

const savedImages = (backend: MemoryBackend) =>
  backend.writes.filter((w) => w.kind === "save").map((w) => w.image[0]);

describe("autosave", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("turns writes 100 ms apart into one save 150 ms after the last", async () => {
    const backend = new MemoryBackend();
    const autosave = new Autosave(backend);
    autosave.attach(countingSource());
    for (let i = 0; i < 3; i++) {
      autosave.notify();
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(49);
    expect(backend.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await autosave.idle();
    expect(backend.writes).toEqual([{ kind: "save", image: Uint8Array.of(1) }]);
  });

  it("saves a steady stream of writes at most 2 s after each change, not never", async () => {
    const backend = new MemoryBackend();
    const autosave = new Autosave(backend);
    const source = countingSource();
    autosave.attach(source);
    const started: number[] = [];
    const t0 = Date.now();
    source.snapshot.mockImplementation(async () => {
      started.push(Date.now() - t0);
      return Uint8Array.of(started.length);
    });
    // A few LAN devices: a write every 100 ms for 5 s.
    for (let t = 0; t < 5000; t += 100) {
      autosave.notify();
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(started).toEqual([2000, 4000]);
    // The stream stops: the rest is saved 150 ms after the last write.
    await vi.advanceTimersByTimeAsync(150);
    await autosave.idle();
    expect(started).toEqual([2000, 4000, 5050]);
  });

  it("runs jobs strictly one after another", async () => {
    const backend = new MemoryBackend();
    const gate = deferred();
    let running = 0;
    let overlapped = false;
    const save = backend.save.bind(backend);
    backend.save = async (image) => {
      running++;
      if (running > 1) overlapped = true;
      if (image[0] === 1) await gate.promise;
      await save(image);
      running--;
    };
    const source = countingSource();
    const autosave = new Autosave(backend);
    autosave.attach(source);
    void autosave.saveNow();
    void autosave.saveNow();
    await vi.advanceTimersByTimeAsync(0);
    // The second job has not even taken its image while the first is saving.
    expect(source.snapshot).toHaveBeenCalledTimes(1);
    gate.resolve();
    await autosave.idle();
    expect(overlapped).toBe(false);
    expect(savedImages(backend)).toEqual([1, 2]);
  });

  it("logs a failing save and carries on with the next one", async () => {
    const backend = new MemoryBackend();
    const failure = new Error("io: disk full");
    const save = backend.save.bind(backend);
    backend.save = vi.fn(save).mockRejectedValueOnce(failure);
    const log = vi.fn();
    const autosave = new Autosave(backend, { log });
    autosave.attach(countingSource());
    await autosave.saveNow();
    expect(log).toHaveBeenCalledWith("autosave failed", failure);
    expect(backend.writes).toEqual([]);
    autosave.notify();
    await vi.advanceTimersByTimeAsync(150);
    await autosave.idle();
    expect(savedImages(backend)).toEqual([2]);
  });

  it("tries a failed save again on its own, raises the alarm at the third failure in a row and lowers it at the next success", async () => {
    const backend = new MemoryBackend();
    const save = backend.save.bind(backend);
    const full = new Error("io: No space left on device (os error 28)");
    backend.save = vi.fn(save).mockRejectedValueOnce(full).mockRejectedValueOnce(full).mockRejectedValueOnce(full);
    const alarms: boolean[] = [];
    const autosave = new Autosave(backend, { log: () => {}, onSavingChange: (failing) => alarms.push(failing) });
    autosave.attach(countingSource());
    autosave.notify();
    await vi.advanceTimersByTimeAsync(150);
    expect(alarms).toEqual([]);
    // No further write is needed: the retries run by themselves.
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(alarms).toEqual([]);
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(alarms).toEqual([true]);
    expect(backend.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    await autosave.idle();
    expect(alarms).toEqual([true, false]);
    expect(savedImages(backend)).toEqual([4]);
    // Saved: no more retries.
    await vi.advanceTimersByTimeAsync(RETRY_MS * 3);
    expect(savedImages(backend)).toEqual([4]);
  });

  it("once retired writes nothing: not the pending timer, the queued job, nor a later save", async () => {
    const backend = new MemoryBackend();
    const gate = deferred();
    const save = backend.save.bind(backend);
    backend.save = async (image) => {
      await gate.promise;
      await save(image);
    };
    const autosave = new Autosave(backend);
    autosave.attach(countingSource());
    void autosave.saveNow(); // running: its save is under way
    await vi.advanceTimersByTimeAsync(0);
    void autosave.saveNow(); // queued behind it
    autosave.notify(); // timer pending
    const retired = autosave.retire();
    gate.resolve();
    await retired;
    autosave.notify(); // a late write, such as a LAN request
    void autosave.saveNow(); // the page is hidden
    await vi.advanceTimersByTimeAsync(1000);
    await autosave.idle();
    // Only the save that had already reached the backend before the restore began.
    expect(backend.writes.map((w) => w.kind)).toEqual(["save"]);
  });
});
