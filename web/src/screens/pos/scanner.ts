// The sales screen's scanner: a burst anywhere on the screen is a scan (the
// bursts themselves are told apart in shell/scanner_burst.ts).
import { useEffect, useRef } from "react";
import { BurstWatcher, restoreFields, type ScannerSettings } from "../../shell/scanner_burst";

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
