// The shop's time of day as the till labels carts parked without asking ("14:05").
import { formatDateTime } from "../../core/units";

export function timeOfDay(now: Date): string {
  // "YYYY-MM-DD HH:MM" in the shop's time zone, whatever the PC's own.
  return formatDateTime(now).slice(11);
}
