// The print tests' page script (print_harness/main.tsx), built into one
// classic script with its styles, ready to inject into a page.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { repoRoot } from "./host";

let built: { js: string; css: string } | undefined;

function build(): { js: string; css: string } {
  if (built) return built;
  const out = join(repoRoot, "build/e2e-print-harness");
  const r = spawnSync(
    process.execPath,
    ["node_modules/vite/bin/vite.js", "build", "--config", "../e2e/print_harness/vite.config.ts", "--outDir", out],
    {
      cwd: join(repoRoot, "web"),
      encoding: "utf8",
      timeout: 180000,
      env: { ...process.env, NODE_ENV: "production", VITE_CONFIG_NATIVE_IGNORE_WARNING: "true" },
    },
  );
  if (r.status !== 0) throw new Error(`print harness build failed: ${r.stderr || r.stdout}`);
  built = {
    // The host reads a script as a C string: a NUL character (i18next has one) would end it there.
    js: readFileSync(join(out, "harness.js"), "utf8").replaceAll("\0", "\\x00"),
    css: readFileSync(join(out, "harness.css"), "utf8"),
  };
  return built;
}

/** The script that shows the receipt view of `config.invoice` once the page has loaded. */
export function printHarnessScript(config: unknown): string {
  const { js, css } = build();
  return [
    `window.__printHarness = ${JSON.stringify(config)};`,
    `document.addEventListener("DOMContentLoaded", () => { const s = document.createElement("style"); s.textContent = ${JSON.stringify(css)}; document.head.appendChild(s); }, { once: true });`,
    js,
  ].join("\n");
}
