// One run at a time: presses and Enters while an action runs are ignored, so
// nothing is submitted twice.
import { useCallback, useRef, useState } from "react";

export function useAction() {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const act = useCallback(async <T,>(work: () => Promise<T>): Promise<T | undefined> => {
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
  return { busy, act };
}
