// The table of core operations. A Map keyed by the operations' own names, so
// that "toString", "constructor" or "__proto__" can never reach anything.
import type { Operation, OperationSet } from "./types";

const table = new Map<string, Operation>();
const registeredSets = new WeakSet<OperationSet>();

/** Adds a service's operations. The same set twice is a no-op; a name taken by another operation throws. */
export function registerOperations(set: OperationSet): void {
  if (registeredSets.has(set)) return;
  const names = Object.keys(set);
  for (const name of names) {
    if (table.has(name)) throw new Error(`operation ${name} is already registered`);
    if (typeof set[name] !== "function") throw new Error(`operation ${name} is not a function`);
  }
  for (const name of names) table.set(name, set[name]);
  registeredSets.add(set);
}

export function findOperation(name: unknown): Operation | undefined {
  return typeof name === "string" ? table.get(name) : undefined;
}

export function operationNames(): string[] {
  return [...table.keys()];
}
