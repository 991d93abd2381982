// Objects a service keeps in the stored image beside the numbered schema
// because they are derived from it (tables of figures, the triggers that keep
// them current) and can be made again from the stored rows. A restored image
// brings back data, never code: its objects of these names are dropped before
// it becomes the shop, and their owner makes them again.

const names = new Set<string>();

/** Registers the names of derived tables, indexes or triggers; registering one again changes nothing. */
export function registerDerivedObjects(...objectNames: string[]): void {
  for (const name of objectNames) names.add(name);
}

export function isDerivedObject(name: string): boolean {
  return names.has(name);
}
