// The suite runs on machines from two cores up. On a small one a host start,
// a page load or a print takes several times as long, so every limit a test
// waits for grows with it. A limit is only ever reached when something failed,
// so a generous one costs a passing run nothing.
import { availableParallelism } from "node:os";

export const PATIENCE = Math.max(1, Math.ceil(8 / availableParallelism()));

/** A wait limit in milliseconds, stretched for this machine. */
export function patient(ms: number): number {
  return ms * PATIENCE;
}
