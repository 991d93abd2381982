// Telling a barcode scanner from a person: a scanner types a burst of keys
// far faster than anyone can, ending in Enter (the shop's settings say how
// fast and how long). The sales screen takes a burst as a scan wherever the
// focus is; a field meant for a code takes it as typed text without letting
// its Enter submit the form.
import { useRef, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useApp } from "./app_context";

export interface ScannerSettings {
  /** The fewest characters of a burst. */
  minLength: number;
  /** The longest pause between two of its keys. */
  maxGapMs: number;
}

export const DEFAULT_SCANNER: ScannerSettings = { minLength: 6, maxGapMs: 35 };

/** The scanner's settings among the shop's, or the defaults. */
export function scannerOf(settings: { scanner_min_length?: unknown; scanner_max_gap_ms?: unknown }): ScannerSettings {
  const n = (v: unknown, fallback: number) => (Number.isSafeInteger(v) ? (v as number) : fallback);
  return {
    minLength: n(settings.scanner_min_length, DEFAULT_SCANNER.minLength),
    maxGapMs: n(settings.scanner_max_gap_ms, DEFAULT_SCANNER.maxGapMs),
  };
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

/** A field as it was before the burst's first key reached it. */
export interface FieldBefore {
  field: TextField;
  value: string;
  start: number | null;
  end: number | null;
}

export interface Scan {
  code: string;
  /** The fields the burst typed into, as they were before it. */
  touched: FieldBefore[];
}

/** Keys a scanner may send between characters without ending the burst. */
const PASSING = new Set(["Shift", "CapsLock"]);

const isTextField = (el: unknown): el is TextField => el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;

/** Follows key presses (before they take effect) and recognises a burst at its Enter. */
export class BurstWatcher {
  private chars = "";
  private last = Number.NEGATIVE_INFINITY;
  private touched: FieldBefore[] = [];

  constructor(private settings: ScannerSettings = DEFAULT_SCANNER) {}

  configure(settings: ScannerSettings): void {
    this.settings = settings;
  }

  /** `at`: the key's time in ms. Gives the scan when this Enter ends a burst. */
  key(key: string, at: number, target: EventTarget | null): Scan | null {
    if (PASSING.has(key)) return null;
    const quick = at - this.last < this.settings.maxGapMs;
    if (key === "Enter") {
      const scan = quick && this.chars.length >= this.settings.minLength ? { code: this.chars, touched: this.touched } : null;
      this.reset();
      return scan;
    }
    if (key.length !== 1) {
      this.reset();
      return null;
    }
    if (!quick) this.reset();
    if (isTextField(target) && !this.touched.some((t) => t.field === target)) {
      this.touched.push({ field: target, value: target.value, start: selectionOf(target, "start"), end: selectionOf(target, "end") });
    }
    this.chars += key;
    this.last = at;
    return null;
  }

  reset(): void {
    this.chars = "";
    this.last = Number.NEGATIVE_INFINITY;
    this.touched = [];
  }
}

function selectionOf(field: TextField, side: "start" | "end"): number | null {
  try {
    return side === "start" ? field.selectionStart : field.selectionEnd;
  } catch {
    return null;
  }
}

/** Puts each field back as it was, announced as typing so the screens see it. */
export function restoreFields(touched: readonly FieldBefore[]): void {
  for (const { field, value, start, end } of touched) {
    if (!field.isConnected || field.value === value) continue;
    const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    if (start !== null && end !== null) {
      try {
        field.setSelectionRange(start, end);
      } catch {
        // a field kind without a caret
      }
    }
  }
}

/**
 * The key handler of a field meant for a code (a product's barcode): a
 * scanner's burst stays in it as typed, and its Enter submits nothing.
 */
export function useCodeFieldKeys(): (event: ReactKeyboardEvent<HTMLInputElement>) => void {
  const { settings } = useApp();
  const watcher = useRef(new BurstWatcher());
  watcher.current.configure(scannerOf(settings));
  return (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return watcher.current.reset();
    if (watcher.current.key(event.key, event.timeStamp, event.target)) event.preventDefault();
  };
}
