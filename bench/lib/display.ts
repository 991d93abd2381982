// Benchmarks that drive the real host window need an X display.
import { spawnSync } from "node:child_process";
import { repoRoot } from "../../e2e/lib/host";

/**
 * Runs the benchmark `script` again (with `args`) inside a private display
 * started by scripts/with-display.sh, and returns its exit status.
 */
export function runUnderPrivateDisplay(script: string, args: string[] = []): number {
  const child = spawnSync("scripts/with-display.sh", [process.execPath, "web/node_modules/tsx/dist/cli.mjs", script, ...args], {
    stdio: "inherit",
    cwd: repoRoot,
  });
  return child.status ?? 1;
}
