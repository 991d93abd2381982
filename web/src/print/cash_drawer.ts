// The cash drawer wired to the receipt printer: it opens when the printer
// gets the pulse command, sent by the host as a raw job to the queue chosen
// for receipts. Only the main station's window can send it.
import { hostBridge, invokeHost } from "../core/persist/host_bridge";
import { readDevicePref, storeDevicePref } from "./device_prefs";
import { printerChoice } from "./printing";

export const DRAWER_PREF = "qantel.drawer";

export type DrawerPin = 2 | 5;

/** The pin of this PC's drawer, or null for no drawer. */
export function drawerPin(): DrawerPin | null {
  const stored = readDevicePref(DRAWER_PREF);
  return stored === "2" ? 2 : stored === "5" ? 5 : null;
}

export function storeDrawerPin(pin: DrawerPin | null): void {
  storeDevicePref(DRAWER_PREF, pin === null ? "" : String(pin));
}

/** Whether this page runs in the host's window, where the drawer and the display are reached. */
export function inHostWindow(): boolean {
  return hostBridge() !== undefined;
}

/** Whether this PC can open a drawer: in the host, with a drawer and a receipt printer chosen. */
export function hasDrawer(): boolean {
  return hostBridge() !== undefined && drawerPin() !== null && printerChoice("receipt") !== "";
}

/** Whether a sale or return moved cash through the drawer. */
export function movesCash(invoice: { payments: readonly { method: string; amount: number }[]; change_given: number }): boolean {
  return invoice.change_given > 0 || invoice.payments.some((p) => p.method === "cash" && p.amount > 0);
}

/**
 * Opens the drawer: "off" when this PC has none, "failed" when the printer
 * did not take the pulse. It never throws: a drawer never stops a sale.
 */
export async function pulseDrawer(): Promise<"done" | "off" | "failed"> {
  const bridge = hostBridge();
  const pin = drawerPin();
  const printer = printerChoice("receipt");
  if (!bridge || pin === null || printer === "") return "off";
  try {
    await invokeHost(bridge, "drawer_pulse", { printer, pin });
    return "done";
  } catch (error) {
    console.warn("drawer_pulse:", error);
    return "failed";
  }
}
