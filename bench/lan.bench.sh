#!/usr/bin/env bash
# The LAN listener beside nginx, in a private network namespace: requests per
# second and median latency with 1, 8 and 64 concurrent clients, each request
# on a new TLS connection (the listener serves one request per connection).
#   (a) a small static file (1 KiB), ours and nginx's (same certificate
#       profile and CA, Connection: close)
#   (b) POST /api through the relay to a page that answers at once
#   (c) (a) again with clients that resume their TLS session
# Needs root (network namespace) and nginx; prints figures, never fails on time.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${QANTEL_HOST_BUILD:-build/host}
tool=$build/lan/lan_bench
seconds=${LAN_BENCH_SECONDS:-3}
if [ "$(id -u)" -ne 0 ]; then echo "lan bench: needs root for a network namespace, skipped"; exit 0; fi
if ! command -v nginx >/dev/null; then echo "lan bench: nginx is not installed, skipped"; exit 0; fi
[ -x "$tool" ] || { echo "lan bench: $tool is missing (make build)"; exit 1; }

ns=qbench-$$
work=$(mktemp -d /tmp/qantel-lan-bench-XXXXXX)
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  wait 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" link add va type veth peer name vb
ip -n "$ns" addr add 10.77.0.1/24 dev va
# 16 device addresses for the clients (8 connections per device at most).
for i in $(seq 10 25); do ip -n "$ns" addr add "198.51.100.$i/24" dev vb; done
ip -n "$ns" link set va up
ip -n "$ns" link set vb up

mkdir -p "$work/data" "$work/config"
mkfifo "$work/stdin"
XDG_CONFIG_HOME=$work/config ip netns exec "$ns" "$tool" serve "$work/data" <"$work/stdin" >"$work/serve.log" 2>&1 &
server_pid=$!
exec 3>"$work/stdin"  # holds the server's stdin open
for _ in $(seq 100); do grep -q ready "$work/serve.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/serve.log" || { cat "$work/serve.log"; exit 1; }

cat >"$work/nginx.conf" <<CONF
user root;
worker_processes auto;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  types { text/css css; }
  server {
    listen 10.77.0.1:47801 ssl;
    ssl_certificate $work/data/nginx-chain.pem;
    ssl_certificate_key $work/data/nginx-key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_ecdh_curve X25519:prime256v1:secp384r1;
    ssl_session_tickets on;
    root $work/data/www;
    add_header Cache-Control "public, max-age=31536000, immutable";
  }
}
CONF
ip netns exec "$ns" nginx -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
  ip netns exec "$ns" curl -s -o /dev/null --cacert "$work/data/ca.pem" https://10.77.0.1:47801/small.css && break
  sleep 0.1
done

load() {  # port kind clients resume
  ip netns exec "$ns" "$tool" load 10.77.0.1 "$1" "$2" "$3" "$seconds" "$work/data/ca.pem" "$4" 198.51.100.
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "each run ${seconds}s, TLS 1.3, one request per connection; $(nproc) cores shared with other work"
printf '%-34s %8s %10s %10s %9s\n' case clients req/s median_ms p99_ms
row() { printf '%-34s %8s %10s %10s %9s\n' "$1" "$2" "$(field rps "$3")" "$(field median_ms "$3")" "$(field p99_ms "$3")"; }
declare -A ours_rps ours_med nginx_rps nginx_med
for c in ${LAN_BENCH_CLIENTS:-1 8 64}; do
  for resume in 0 1; do
    label=$([ "$resume" = 1 ] && echo "(c) static, resumed" || echo "(a) static")
    o=$(load 47800 file "$c" "$resume"); row "$label: ours" "$c" "$o"
    n=$(load 47801 file "$c" "$resume"); row "$label: nginx" "$c" "$n"
    ours_rps[$c$resume]=$(field rps "$o"); nginx_rps[$c$resume]=$(field rps "$n")
    ours_med[$c$resume]=$(field median_ms "$o"); nginx_med[$c$resume]=$(field median_ms "$n")
    case "$o$n" in *failures=[1-9]*) echo "  failures: ours [$o] nginx [$n]";; esac
  done
  a=$(load 47800 api "$c" 0); row "(b) POST /api via the page: ours" "$c" "$a"
  api_med[$c]=$(field median_ms "$a")
done
echo
echo "ratios (nginx req/s ÷ ours: under 1.2 meets the aim; api median − static median: aim ≤ 1 ms)"
for c in ${LAN_BENCH_CLIENTS:-1 8 64}; do
  printf 'clients %-3s static %s×  resumed %s×  api adds %s ms\n' "$c" \
    "$(ratio "${nginx_rps[${c}0]}" "${ours_rps[${c}0]}")" \
    "$(ratio "${nginx_rps[${c}1]}" "${ours_rps[${c}1]}")" \
    "$(awk -v a="${api_med[$c]}" -v b="${ours_med[${c}0]}" 'BEGIN { printf "%.3f", a - b }')"
done
