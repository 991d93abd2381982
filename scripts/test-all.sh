#!/usr/bin/env bash
# Runs every suite (host unit tests, web unit tests, end-to-end tests) and
# ends with one line "N passed, N failed" summing them all.
set -uo pipefail
cd "$(dirname "$0")/.."
results=build/results
rm -rf "$results"; mkdir -p "$results"

echo "== host unit tests (ctest)"
ctest --test-dir build/host --output-on-failure --timeout 300 -j "$(nproc)" \
  --output-junit "$PWD/$results/host.xml"
echo $? > "$results/host.rc"

echo "== web unit tests (vitest)"
(cd web && node node_modules/vitest/vitest.mjs run --passWithNoTests --reporter=default \
  --reporter=json --outputFile="../$results/web.json")
echo $? > "$results/web.rc"

echo "== end-to-end tests (vitest, real host under Xvfb, Chromium)"
scripts/with-display.sh node web/node_modules/vitest/vitest.mjs run \
  --config e2e/vitest.config.ts --passWithNoTests --reporter=default --reporter=json \
  --outputFile="$results/e2e.json"
echo $? > "$results/e2e.rc"

node scripts/test-summary.mjs "$results"
