#!/usr/bin/env bash
# How fast the program answers again after a SIGKILL at a random moment: the optimised program
# on a data folder of its own, killed 20 times while it serves, each time from exec until the
# first answer on its port. Goal: median under 1 s. The test suite checks only that it comes
# back with every store readable (tests/app/ProgramKillTest.cpp).
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"

cmake --preset release >/dev/null
cmake --build --preset release -j "${KELVANE_JOBS:-3}" --target kelvane-live >/dev/null
bin="$root/build/release/src/kelvane-live"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
echo '{"adminPassword":"bench-pw","audioInputKind":"replay"}' > "$data/settings.json"
port=$((19200 + RANDOM % 500))
starts=()
for k in $(seq "${KILLS:-20}"); do
  begin=$(date +%s%N)
  KELVANELIVE_NO_KEYCHAIN=datei KELVANELIVE_NO_DISK_LOG=1 "$bin" --headless --data-dir "$data" --port "$port" >/dev/null 2>&1 &
  pid=$!
  until curl -s -o /dev/null "http://127.0.0.1:$port/"; do
    kill -0 "$pid" 2>/dev/null || { echo "restart: the program ended at start $k" >&2; exit 1; }
    sleep 0.01
  done
  starts+=($(( ($(date +%s%N) - begin) / 1000000 )))
  sleep "0.$((300 + RANDOM % 600))"
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true
done
sorted=($(printf '%s\n' "${starts[@]}" | sort -n))
echo "restart after SIGKILL: median ${sorted[$(( ${#sorted[@]} / 2 ))]} ms, slowest ${sorted[-1]} ms over ${#sorted[@]} starts (goal: median < 1000 ms)"
