#!/usr/bin/env bash
# db_save of 1, 10, 100 and 512 MiB images beside this machine's raw
# AES-256-GCM speed (openssl speed), a plain write + fsync of the same size,
# and the two-pass save it replaced (seal all, then write). ratio = db_save /
# the slower of (AES-GCM limit, write + fsync); aim: about 1 (one streaming
# pass costs the slower of the two, not their sum). Prints figures only;
# never fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-store
log=$(mktemp)
if ! { cmake -S host -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target store_bench -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"; exit 1
fi
rm -f "$log"

echo "openssl speed -evp aes-256-gcm (16 KiB blocks):"
speed_line=$(openssl speed -evp aes-256-gcm -seconds 1 -bytes 16384 2>/dev/null | tail -1)
echo "  $speed_line"
# The last column is thousands of bytes per second, with a "k" suffix.
rate=$(echo "$speed_line" | awk '{v=$NF; sub(/k$/, "", v); printf "%.0f", v * 1000}')
echo "  = $(awk -v r="$rate" 'BEGIN { printf "%.0f MiB/s", r / 1048576 }')"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qantel-store-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
XDG_CONFIG_HOME="$scratch/config" "$build/store/store_bench" "$scratch/run" "$rate" \
  ${QANTEL_BENCH_SIZES:-1 10 100 512}
