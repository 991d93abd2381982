// Opening the cash drawer from a screen: a drawer that fails says so and
// stops nothing (the sale, refund or move is already recorded).
import { useCallback } from "react";
import { useTexts } from "../shell/language";
import { useToast } from "../shell/toast_host";
import { pulseDrawer } from "./cash_drawer";

/** Gives the function that opens the drawer, with `okText` shown once it opened. */
export function useDrawerPulse(): (okText?: string) => Promise<void> {
  const { t } = useTexts();
  const toast = useToast();
  return useCallback(
    async (okText?: string) => {
      const outcome = await pulseDrawer();
      if (outcome === "failed") toast(t("shift.drawer_failed"), "error");
      else if (outcome === "done" && okText) toast(okText, "ok");
    },
    [t, toast],
  );
}
