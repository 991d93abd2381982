#!/usr/bin/env bash
# The journal's host side at 10 and 100 MiB: one checkout's append (seal,
# write, fdatasync), a checkpoint, and the start with a journal a quarter of
# the image long beside one without. Prints figures only; never fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-store
log=$(mktemp)
if ! { cmake -S host -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target journal_bench -j "${JOBS:-$(nproc)}"; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"; exit 1
fi
rm -f "$log"
# On the disk the data folder lives on (not a tmpfs), so the flushes are real.
scratch=$(mktemp -d "${QANTEL_BENCH_DIR:-$HOME}/.qantel-journal-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
XDG_CONFIG_HOME="$scratch/config" "$build/store/journal_bench" "$scratch/run" ${QANTEL_BENCH_SIZES:-10 100}
