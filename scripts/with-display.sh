#!/usr/bin/env bash
# Runs a command inside a private X display (Xvfb) with a window manager, and
# stops both afterwards. Uses the caller's DISPLAY when QANTEL_USE_DISPLAY=1.
# QANTEL_SCREEN sets the display's size (default 1600x1000).
set -uo pipefail
if [ "${QANTEL_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then exec "$@"; fi

for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 "${QANTEL_SCREEN:-1600x1000}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.3
cleanup() { kill "$wm_pid" "$xvfb_pid" 2>/dev/null; wait "$wm_pid" "$xvfb_pid" 2>/dev/null; }
trap cleanup EXIT
DISPLAY=$display "$@"
