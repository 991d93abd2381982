// The hint that opens the reports screen on one tab over one period, as the
// dashboard's cards pass it.
import { PRESETS, type Preset } from "../../shell";

/** The hint that opens the reports screen on `tab` over `preset` ("profit:this_month"). */
export function reportsHint(tab: string, preset: Preset): string {
  return `${tab}:${preset}`;
}

/** A reports hint read back; unknown parts fall back to `fallback` over today. */
export function readReportsHint<T extends string>(hint: string | undefined, tabs: readonly T[], fallback: T): { tab: T; preset: Preset } {
  const [tab, preset] = (hint ?? "").split(":");
  return {
    tab: (tabs as readonly string[]).includes(tab) ? (tab as T) : fallback,
    preset: (PRESETS as readonly string[]).includes(preset) && preset !== "custom" ? (preset as Preset) : "today",
  };
}
