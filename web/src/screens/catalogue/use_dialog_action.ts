// A dialog's save: one run at a time, its failure shown in the dialog's own red line.
import { useCallback, useRef, useState } from "react";
import { useTexts } from "../../shell";

export function useDialogAction() {
  const { errText } = useTexts();
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  /** Runs `action`; gives true when it succeeded. Presses while it runs are ignored. */
  const act = useCallback(
    async (action: () => Promise<unknown>): Promise<boolean> => {
      if (running.current) return false;
      running.current = true;
      setBusy(true);
      setError("");
      try {
        await action();
        return true;
      } catch (err) {
        setError(errText(err));
        return false;
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [errText],
  );
  return { act, error, busy, setError };
}
