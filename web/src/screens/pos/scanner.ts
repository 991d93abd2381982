// Telling a barcode scanner from a person: a scanner types a burst of keys
// far faster than anyone can, ending in Enter. On the sales screen a burst is
// a scan wherever the focus is: the characters it put into a field before it
// was recognised are taken back out, and its Enter reaches no field.
import { useEffect, useRef } from "react";

export interface ScannerSettings {
  /** The fewest characters of a burst. */
  minLength: number;
  /** The longest pause between two of its keys. */
  maxGapMs: number;
}

export const DEFAULT_SCANNER: ScannerSettings = { minLength: 6, maxGapMs: 35 };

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
 * While mounted: every burst anywhere in the page is a scan. Its Enter is
 * stopped before any field or form sees it, the fields it typed into are put
 * back (all but those marked `data-scan-target`, which take the code) and
 * `onScan` receives the code.
 */
export function useScanner(settings: ScannerSettings, onScan: (code: string) => void): void {
  const watcher = useRef(new BurstWatcher(settings));
  watcher.current.configure(settings);
  const latest = useRef(onScan);
  latest.current = onScan;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return watcher.current.reset();
      const scan = watcher.current.key(event.key, event.timeStamp, event.target);
      if (!scan) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      restoreFields(scan.touched.filter((t) => !t.field.hasAttribute("data-scan-target")));
      latest.current(scan.code);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
