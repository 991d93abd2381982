import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastStore } from "./toasts";

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keep ok toasts 3 s and info and error toasts 6 s, newest last", () => {
    const store = new ToastStore();
    store.show("saved");
    store.show("careful", "info");
    store.show("failed", "error");
    expect(store.list().map((t) => [t.text, t.tone])).toEqual([
      ["saved", "ok"],
      ["careful", "info"],
      ["failed", "error"],
    ]);
    vi.advanceTimersByTime(2999);
    expect(store.list()).toHaveLength(3);
    vi.advanceTimersByTime(1);
    expect(store.list().map((t) => t.text)).toEqual(["careful", "failed"]);
    vi.advanceTimersByTime(2999);
    expect(store.list()).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(store.list()).toEqual([]);
  });

  it("give every toast a new id, even the same text twice, and tell listeners", () => {
    const store = new ToastStore();
    const seen: number[] = [];
    const stop = store.subscribe((list) => seen.push(list.length));
    const first = store.show("same");
    const second = store.show("same");
    expect(second).toBeGreaterThan(first);
    store.dismiss(first);
    store.dismiss(first);
    stop();
    store.show("unheard");
    expect(seen).toEqual([1, 2, 1]);
    vi.advanceTimersByTime(3000);
    expect(store.list()).toEqual([]);
  });

  it("keep a toast with a button of its own 8 s, long enough to press it", () => {
    const store = new ToastStore();
    const pressed = vi.fn();
    store.show("Saved report.xlsx in Downloads", "ok", { label: "Show in folder", onPress: pressed });
    vi.advanceTimersByTime(7999);
    expect(store.list()[0].action?.label).toBe("Show in folder");
    vi.advanceTimersByTime(1);
    expect(store.list()).toEqual([]);
  });
});
