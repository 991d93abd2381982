#!/usr/bin/env bash
# Builds the request-head fuzzer with clang (libFuzzer + AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs it for a while. Exits 77 (skipped)
# when clang is missing.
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
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" "$src/lan/fuzz/head_fuzz.cc" "$src/lan/http_head.cc" "$src/lan/routes.cc" \
  "$src/lan/http_answer.cc" "$src/assets/asset_table.cc" -lbrotlidec -o "$work/head_fuzz"
# Seeds: a file request, an API request with its headers, a folded header.
printf '\001GET /index.html?x=1 HTTP/1.1\r\nHost: 10.0.0.5:47800\r\n\r\n' >"$work/corpus/seed-get"
printf '\002POST /api HTTP/1.1\r\nHost: a\r\nOrigin: https://a\r\nContent-Type: application/json\r\nContent-Length: +12\r\nx-device: d\r\n\r\n{}' >"$work/corpus/seed-api"
printf '\003\r\nGET / HTTP/1.0\r\nx: a\r\n b\r\nTransfer-Encoding: chunked\r\n\r\n' >"$work/corpus/seed-fold"
cd "$work"
exec ./head_fuzz -max_total_time="$seconds" -max_len=20000 -print_final_stats=1 corpus
