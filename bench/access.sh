#!/usr/bin/env bash
# Benchmarks of the server's access control: the online gate's cost per request, alone and
# under wrk, and 50 parallel logins leaving a valid session file. wrk comes from Debian and
# is installed here only, never by install-deps.
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"

if ! command -v wrk >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y wrk >/dev/null
fi

# A folder of its own: g++ 12 at -O3 sees a false "maybe uninitialized" in code outside the
# server, which must not stop this benchmark.
cmake -S . -B build/access-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=ON \
  -DCMAKE_CXX_FLAGS="-Wno-error=maybe-uninitialized" >/dev/null
cmake --build build/access-bench -j "${KELVANE_JOBS:-3}" --target access_bench >/dev/null
bin=build/access-bench/bench/access_bench

echo "== gate alone"
"$bin" gate

run_wrk() { # label, extra args
  local label="$1"; shift
  printf '%-44s ' "$label"
  wrk -t2 -c32 -d"${DURATION:-8}"s --latency "$@" | awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} END {printf "%10s req/s  p50 %8s  p99 %8s\n", rps, p50, p99}'
}

for setup in off range; do
  port=$((18700 + RANDOM % 500))
  extra=""; [ "$setup" = range ] && extra=range
  "$bin" serve "$port" $extra > /tmp/access-bench-serve.log &
  pid=$!
  for _ in $(seq 100); do grep -q listening /tmp/access-bench-serve.log && break; sleep 0.05; done
  echo "== wrk, guest separation $setup"
  run_wrk "GET /api/session, own network" "http://127.0.0.1:$port/api/session"
  run_wrk "GET /api/session, through the tunnel" -H "Cf-Ray: 8a1b2c3d4e5f" "http://127.0.0.1:$port/api/session"
  run_wrk "GET /api/status, tunnel (gate answers 404)" -H "Cf-Ray: 8a1b2c3d4e5f" "http://127.0.0.1:$port/api/status"
  kill "$pid"; wait "$pid" || true
done

echo "== logins"
"$bin" logins 50
