// Small timing helpers shared by the benchmarks.

/** The middle value (the upper one of an even count). */
export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Runs `fn` once and returns its wall time in milliseconds with its result. */
export async function timed<T>(fn: () => Promise<T>): Promise<[number, T]> {
  const start = performance.now();
  const result = await fn();
  return [performance.now() - start, result];
}

/**
 * A background build's scheduler that times each slice (from its start to the
 * next scheduling): `slices` holds how long each held the database.
 */
export function sliceTimer(): { slices: number[]; schedule: (next: () => void) => void } {
  const slices: number[] = [];
  let sliceStart = 0;
  const schedule = (next: () => void) => {
    if (sliceStart > 0) slices.push(performance.now() - sliceStart);
    setTimeout(() => {
      sliceStart = performance.now();
      next();
    }, 0);
  };
  return { slices, schedule };
}
