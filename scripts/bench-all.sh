#!/usr/bin/env bash
# Runs every benchmark in bench/ and prints its figures. Benchmarks never
# fail on time; a non-zero exit here means a benchmark itself broke.
# Usage: scripts/bench-all.sh [name-filter]
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
for f in bench/*.bench.ts bench/*.bench.sh; do
  [ -e "$f" ] || continue
  case "$f" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $f"
  case "$f" in
    *.ts) node web/node_modules/tsx/dist/cli.mjs "$f" || status=1 ;;
    *.sh) bash "$f" || status=1 ;;
  esac
done
exit $status
