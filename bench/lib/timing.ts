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

/** Prints a labelled line with the median and the 95th percentile of `times` (ms). */
export function printFigures(label: string, times: number[], width = 46, digits = 2): void {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (f: number) => sorted[Math.min(sorted.length - 1, Math.floor(f * sorted.length))];
  console.log(`${label.padEnd(width)} median ${at(0.5).toFixed(digits)} ms   p95 ${at(0.95).toFixed(digits)} ms   (${times.length} runs)`);
}
