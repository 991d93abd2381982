// The table of core operations. A Map keyed by the operations' own names, so
// that "toString", "constructor" or "__proto__" can never reach anything.
import type { OperationEntry } from "./types";

const table = new Map<string, OperationEntry>();
const registeredSets = new WeakSet<object>();

/** Adds entries. The same set twice is a no-op; a name taken by another entry throws. */
export function registerOperations(set: Record<string, OperationEntry>): void {
  if (registeredSets.has(set)) return;
  const names = Object.keys(set);
  for (const name of names) {
    if (table.has(name)) throw new Error(`operation ${name} is already registered`);
    if (typeof set[name]?.run !== "function") throw new Error(`operation ${name} is not a function`);
  }
  for (const name of names) table.set(name, set[name]);
  registeredSets.add(set);
}

export function findOperation(name: unknown): OperationEntry | undefined {
  return typeof name === "string" ? table.get(name) : undefined;
}

export function operationNames(): string[] {
  return [...table.keys()];
}
