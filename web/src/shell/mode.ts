// Which kind of station this page is.
import { hostBridge } from "../core/persist/host_bridge";

export type ShellMode = "host" | "lan" | "browser";

/**
 * In the host's window: the main station. Without the host over https: a LAN
 * device. A plain browser over http: a main station keeping its data in the browser.
 */
export function decideMode(protocol: string = location.protocol): ShellMode {
  if (hostBridge()) return "host";
  return protocol === "https:" ? "lan" : "browser";
}
