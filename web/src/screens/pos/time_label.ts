// The local time of day as the till labels carts parked without asking ("14:05").
export function timeOfDay(now: Date): string {
  return `${String(now.getHours()).padStart(2, "0")}:${String(now.getMinutes()).padStart(2, "0")}`;
}
