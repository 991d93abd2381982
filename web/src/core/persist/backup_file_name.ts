// The name under which a backup is downloaded.
import { timestamp } from "../units";

const MAX_NAME = 40;

/** "Ali's Shop" at 2025-03-01T08:05Z → "Ali_s_Shop-2025-03-01-08-05.qantelbak". */
export function backupFileName(shopName: string, now: Date): string {
  const cleaned = (shopName ?? "").replace(/[^\p{L}\p{Nd}_-]+/gu, "_");
  const base = Array.from(cleaned).slice(0, MAX_NAME).join("") || "qantel";
  const stamp = timestamp(now).slice(0, 16).replace(/[:T]/g, "-");
  return `${base}-${stamp}.qantelbak`;
}
