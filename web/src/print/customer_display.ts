// The customer display: a second window of the host, full screen on the
// monitor this PC chose, showing what the till rings up. The till sends it a
// ready-made view; the display's own page only draws it.
import { hostBridge, invokeHost } from "../core/persist/host_bridge";
import { readDevicePref, storeDevicePref } from "./device_prefs";

export const DISPLAY_MONITOR_PREF = "qantel.display.monitor";
export const DISPLAY_LANGS_PREF = "qantel.display.langs";

export interface DisplayMonitor {
  index: number;
  name: string;
  width: number;
  height: number;
}

export interface DisplayLine {
  name: string;
  /** Quantity × unit price, as shown. */
  detail: string;
  amount: string;
}

/** What the display shows, every text ready to draw (amounts with their currency). */
export interface DisplayView {
  /** Later views win over earlier ones that arrive late. */
  seq: number;
  lang: "ar" | "en";
  shop: string;
  lines: DisplayLine[];
  /** The labels, in one or both languages. */
  labels: { total: string; paid: string; change: string };
  total: string | null;
  paid: string | null;
  change: string | null;
  /** The welcome, or the thank-you after payment. */
  message: string;
}

export interface DisplayChoice {
  /** The monitor's index, or null when the display is off. */
  monitor: number | null;
  /** Both languages instead of the interface language. */
  both: boolean;
}

export function displayChoice(): DisplayChoice {
  const stored = readDevicePref(DISPLAY_MONITOR_PREF);
  const monitor = /^\d{1,2}$/.test(stored) ? Number(stored) : null;
  return { monitor, both: readDevicePref(DISPLAY_LANGS_PREF) === "both" };
}

export function storeDisplayChoice(choice: DisplayChoice): void {
  storeDevicePref(DISPLAY_MONITOR_PREF, choice.monitor === null ? "" : String(choice.monitor));
  storeDevicePref(DISPLAY_LANGS_PREF, choice.both ? "both" : "");
}

/** The monitors the host knows; none outside the host. */
export async function listDisplays(): Promise<DisplayMonitor[]> {
  const bridge = hostBridge();
  if (!bridge) return [];
  try {
    const list = await invokeHost(bridge, "displays");
    return Array.isArray(list) ? (list as DisplayMonitor[]) : [];
  } catch (error) {
    console.warn("displays:", error);
    return [];
  }
}

let opened: number | null = null;

/** Opens, moves or closes the display as this PC chose; failures are only logged. */
export async function applyDisplayChoice(): Promise<boolean> {
  const bridge = hostBridge();
  if (!bridge) return false;
  const { monitor } = displayChoice();
  try {
    if (monitor === null) {
      if (opened !== null) await invokeHost(bridge, "customer_display_close");
      opened = null;
      return false;
    }
    if (opened !== monitor) await invokeHost(bridge, "customer_display_open", { monitor });
    opened = monitor;
    return true;
  } catch (error) {
    console.warn("customer display:", error);
    opened = null;
    return false;
  }
}

/** Sends the next view to an open display. */
export function showOnDisplay(view: DisplayView): void {
  const bridge = hostBridge();
  if (!bridge || opened === null) return;
  invokeHost(bridge, "customer_display_show", { view: view as unknown as Record<string, unknown> }).catch((error: unknown) =>
    console.warn("customer_display_show:", error),
  );
}
