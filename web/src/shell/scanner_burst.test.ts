// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { BurstWatcher, DEFAULT_SCANNER, restoreFields } from "./scanner_burst";

/** Feeds keys at the given gaps (ms) and gives what the final key returned. */
function feed(keys: string[], gaps: number[], target: EventTarget | null = null, watcher = new BurstWatcher(DEFAULT_SCANNER)) {
  let at = 1000;
  let last = null;
  keys.forEach((key, i) => {
    at += gaps[i] ?? gaps[gaps.length - 1];
    last = watcher.key(key, at, target);
  });
  return last as ReturnType<BurstWatcher["key"]>;
}

const chars = (code: string) => [...code, "Enter"];

describe("telling a scanner from a person", () => {
  it.each<[string, string[], number[], string | null]>([
    ["13 digits 5 ms apart, then Enter", chars("6281000000011"), [5], "6281000000011"],
    ["6 characters, the shortest burst", chars("A1B2C3"), [20], "A1B2C3"],
    ["5 characters are too few", chars("12345"), [5], null],
    ["a person typing 60 ms apart", chars("6281000000011"), [60], null],
    ["Enter 40 ms after the last digit", chars("6281000000011"), [5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 40], null],
    ["a pause in the middle leaves too few after it", chars("123456789"), [5, 5, 5, 5, 80, 5, 5, 5, 5, 5], null],
    ["a pause early: the burst after it counts", chars("12345678"), [5, 80, 5], "2345678"],
    ["Shift for capitals does not break it", ["Shift", "A", "B", "Shift", "C", "1", "2", "3", "Enter"], [5], "ABC123"],
    ["Backspace ends it", [..."1234", "Backspace", ..."5678", "Enter"], [5], null],
  ])("%s", (_name, keys, gaps, code) => {
    expect(feed(keys, gaps)?.code ?? null).toBe(code);
  });

  it("starts afresh after a scan", () => {
    const watcher = new BurstWatcher(DEFAULT_SCANNER);
    expect(feed(chars("6281000000011"), [5], null, watcher)?.code).toBe("6281000000011");
    expect(feed(chars("123"), [5], null, watcher)).toBeNull();
  });

  it("follows its settings", () => {
    const watcher = new BurstWatcher({ minLength: 4, maxGapMs: 100 });
    expect(feed(chars("1234"), [80], null, watcher)?.code).toBe("1234");
  });
});

describe("putting the fields back", () => {
  it("gives each field its text and selection from before the burst, announced as typing", () => {
    document.body.innerHTML = `<input id="qty" value="1">`;
    const qty = document.getElementById("qty") as HTMLInputElement;
    qty.setSelectionRange(0, 1);
    const scan = feed(chars("6281000000011"), [5], qty)!;
    qty.value = "1" + "628100";
    const seen: string[] = [];
    qty.addEventListener("input", () => seen.push(qty.value));
    restoreFields(scan.touched);
    expect(qty.value).toBe("1");
    expect([qty.selectionStart, qty.selectionEnd]).toEqual([0, 1]);
    expect(seen).toEqual(["1"]);
  });
});
