// Sums the suites' result files into one line "N passed, N failed" and exits
// non-zero on any failure. A suite that failed without results counts as one
// failure, so a crash can never pass for success.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;

function exitCode(name) {
  const file = join(dir, `${name}.rc`);
  return existsSync(file) ? Number(readFileSync(file, "utf8").trim()) : 1;
}

function count(name, p, f) {
  passed += p;
  failed += f;
  if (exitCode(name) !== 0 && f === 0) failed += 1;
  console.log(`${name}: ${p} passed, ${f} failed (exit ${exitCode(name)})`);
}

for (const name of ["web", "e2e"]) {
  const file = join(dir, `${name}.json`);
  if (!existsSync(file)) { count(name, 0, 0); continue; }
  const r = JSON.parse(readFileSync(file, "utf8"));
  count(name, r.numPassedTests ?? 0, (r.numFailedTests ?? 0) + (r.numRuntimeErrorTestSuites ?? 0));
}

{
  const file = join(dir, "host.xml");
  let p = 0, f = 0;
  if (existsSync(file)) {
    const xml = readFileSync(file, "utf8");
    for (const m of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
      const body = m[2] ?? "";
      if (/<failure\b|<error\b/.test(body)) f++;
      else if (!/<skipped\b/.test(body)) p++;
    }
  }
  count("host", p, f);
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
