#!/usr/bin/env bash
# The engine's outside services against stand-ins on this machine (bench/engine/ServicesBench.cpp):
# address check, diagnostics upload, tunnel restart. Release build in a folder of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/env.sh
cmake -S . -B build/services-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=ON \
  -DCMAKE_CXX_FLAGS="-Wno-error=maybe-uninitialized" >/dev/null
cmake --build build/services-bench -j "${KELVANE_JOBS:-3}" --target services_bench >/dev/null
build/services-bench/bench/services_bench "${1:-all}"
