#!/usr/bin/env bash
# Builds the sealed-file fuzzer with clang (libFuzzer + AddressSanitizer) and
# runs it for a while. Exits 77 (skipped) when clang is missing.
#   run_fuzz.sh <host source folder> <work folder> [seconds, default 5]
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
seconds=${3:-5}
cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "clang++ not found: fuzz run skipped"
  exit 77
fi
mkdir -p "$work/corpus"
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address -I "$src" \
  "$src/store/fuzz/sealed_fuzz.cc" "$src/store/sealed_file.cc" \
  "$src/store/file_io.cc" "$src/platform/file_system.cc" "$src/store/store_error.cc" \
  "$src/store/day_text.cc" \
  "$src/platform/aes_gcm.cc" "$src/platform/random.cc" "$src/platform/os_error.cc" \
  -lcrypto -o "$work/sealed_fuzz"
# Seeds: a sealed-looking file, an image to seal, a snapshot name.
printf '\000QTDB1\n0123456789ab0123456789abcdef' >"$work/corpus/seed-open"
printf '\001SQLite format 3\000' >"$work/corpus/seed-seal"
printf '\0022025-03-01.enc' >"$work/corpus/seed-name"
cd "$work"
exec ./sealed_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 corpus
