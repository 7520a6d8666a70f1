#!/usr/bin/env bash
# The JSON API benchmarks on three cores (two server threads, one for the clients), from a
# build folder that holds bench/api_bench: bench/api.sh [BUILD_FOLDER] [STREAM_SECONDS].
set -euo pipefail
build="${1:-build/release}"
cores="${KELVANE_BENCH_CORES:-4-6}"
taskset -c "$cores" "$build/bench/api_bench" writer
taskset -c "$cores" "$build/bench/api_bench" status 10
taskset -c "$cores" "$build/bench/api_bench" mcp 10
taskset -c "$cores" "$build/bench/api_bench" backlog
taskset -c "$cores" "$build/bench/api_bench" stream "${2:-60}"
