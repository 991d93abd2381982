// Benchmarks that drive the real host window need an X display.
import { spawnSync } from "node:child_process";
import { repoRoot } from "../../e2e/lib/host";

/**
 * Runs the benchmark `script` again (with `args`) inside a private display
 * started by scripts/with-display.sh, and returns its exit status. `env`
 * may set QANTEL_SCREEN ("1366x768") for the display's size.
 */
export function runUnderPrivateDisplay(script: string, args: string[] = [], env: Record<string, string> = {}): number {
  const child = spawnSync("scripts/with-display.sh", [process.execPath, "web/node_modules/tsx/dist/cli.mjs", script, ...args], {
    stdio: "inherit",
    cwd: repoRoot,
    env: { ...process.env, ...env },
  });
  return child.status ?? 1;
}
