/** A positive safe integer capped at `max`; anything else gives undefined, so the service's default applies. */
export function clampLimit(value: unknown, max: number): number | undefined {
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value <= 0) return undefined;
  return Math.min(value, max);
}
