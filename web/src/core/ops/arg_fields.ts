/** An operation's argument read as named fields: anything but a plain object has none. */
export function argFields(arg: unknown): Record<string, unknown> {
  return typeof arg === "object" && arg !== null && !Array.isArray(arg) ? (arg as Record<string, unknown>) : {};
}
