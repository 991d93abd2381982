// One spreadsheet job at a time (a second press while one runs is ignored),
// its progress in a busy store, and its failure as an error toast.
import { useCallback, useRef, useState } from "react";
import { useApp } from "./app_context";
import { useToast } from "./toast_host";
import { BusyStore, type Busy } from "./busy_overlay";

export function useFileJob() {
  const { errText } = useApp();
  const toast = useToast();
  const [busy] = useState(() => new BusyStore());
  // Changes only at a job's start and end, so the screen redraws twice, not per batch.
  const [working, setWorking] = useState(false);
  const running = useRef(false);

  const exclusive = useCallback(
    async (first: Busy, job: () => Promise<void>) => {
      if (running.current) return;
      running.current = true;
      setWorking(true);
      busy.set(first);
      try {
        await job();
      } catch (error) {
        toast(errText(error), "error");
      } finally {
        running.current = false;
        busy.set(null);
        setWorking(false);
      }
    },
    [toast, errText, busy],
  );
  return { busy, working, running, exclusive };
}
