// One run at a time: presses and Enters while an operation runs are ignored.
import { useCallback, useRef, useState } from "react";

export function useBusy(): [boolean, <T>(work: () => Promise<T>) => Promise<T | undefined>] {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const once = useCallback(async <T,>(work: () => Promise<T>): Promise<T | undefined> => {
    // A ref, not the state: two presses in one frame both see the state still false.
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    try {
      return await work();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return [busy, once];
}
