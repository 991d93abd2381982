// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CHOICE_GRACE_MS, chooseFile, type ChosenFile } from "./files";

let input: HTMLInputElement;

beforeEach(() => {
  // The chooser never opens here: the test plays the user's part on the input.
  vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
    input = this;
  });
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Starts a choice and tracks how it settles. */
function start() {
  const outcome: { value?: ChosenFile | null; error?: unknown; settled: boolean } = { settled: false };
  const promise = chooseFile([".xlsx", ".csv"]).then(
    (value) => Object.assign(outcome, { value, settled: true }),
    (error) => Object.assign(outcome, { error, settled: true }),
  );
  return { outcome, promise };
}

function pick(file: Pick<File, "name" | "arrayBuffer">) {
  Object.defineProperty(input, "files", { value: [file], configurable: true });
  input.dispatchEvent(new Event("change"));
}

describe("choosing a file", () => {
  it("offers the given extensions and gives the chosen file's name and bytes", async () => {
    const { outcome, promise } = start();
    expect(input.accept).toBe(".xlsx,.csv");
    pick(new File([new Uint8Array([1, 2, 3])], "stock.xlsx"));
    await promise;
    expect(outcome.value).toEqual({ name: "stock.xlsx", bytes: new Uint8Array([1, 2, 3]) });
  });

  it("rejects with an application error when the chosen file cannot be read, so it is never taken for a cancel", async () => {
    const { outcome, promise } = start();
    pick({ name: "gone.xlsx", arrayBuffer: () => Promise.reject(new DOMException("NotReadableError")) });
    await promise;
    expect(outcome.error).toMatchObject({ name: "AppError", code: "file_unreadable" });
  });

  it.each([
    ["the cancel event", () => input.dispatchEvent(new Event("cancel"))],
    ["a change without a file", () => input.dispatchEvent(new Event("change"))],
  ])("gives null on %s", async (_, cancel) => {
    const { outcome, promise } = start();
    cancel();
    await promise;
    expect(outcome).toMatchObject({ value: null, settled: true });
  });

  it("gives null once the window has its focus back and no file came within the grace period", async () => {
    const { outcome } = start();
    window.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(CHOICE_GRACE_MS - 1);
    expect(outcome.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toMatchObject({ value: null, settled: true });
  });

  it("keeps a file chosen within the grace period, even when reading it outlasts the grace", async () => {
    const { outcome, promise } = start();
    window.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(CHOICE_GRACE_MS / 2);
    let read!: (buffer: ArrayBuffer) => void;
    pick({ name: "big.xlsx", arrayBuffer: () => new Promise((resolve) => (read = resolve)) });
    await vi.advanceTimersByTimeAsync(CHOICE_GRACE_MS * 5);
    expect(outcome.settled).toBe(false);
    read(new Uint8Array([7]).buffer);
    await promise;
    expect(outcome.value).toEqual({ name: "big.xlsx", bytes: new Uint8Array([7]) });
  });

  it("stops watching the window once settled, so later focus changes nothing", async () => {
    const { outcome, promise } = start();
    window.dispatchEvent(new Event("focus"));
    pick(new File([new Uint8Array([5])], "a.csv"));
    await promise;
    expect(vi.getTimerCount()).toBe(0);
    window.dispatchEvent(new Event("focus"));
    expect(vi.getTimerCount()).toBe(0);
    expect(outcome.value).toEqual({ name: "a.csv", bytes: new Uint8Array([5]) });
  });
});
