#!/usr/bin/env bash
# Visitor fan-out against Bun (publish/subscribe on uWebSockets) and Node with `ws`, in one
# run with the same C/epoll client and the same message bytes: join time, bytes per idle
# phone, p99 latency and CPU under 20 translation events a second over 4 languages, with and
# without a stalled phone, and the targets at the largest size beside Bun's figures. The
# servers are pinned to cores 2,3 (KELVANE_SERVER_CPUS), the client to 4,5
# (KELVANE_CLIENT_CPUS), away from cores 0-1 where CI measures; take them under the lock:
#   flock /work/wt/bench-cores.lock taskset -c 2-5 bench/server/fanout.sh
# Bun and ws come from npm into build/fanout-peers, here only; CI never runs this.
# Usage: bench/server/fanout.sh [SIZES [REPEAT [SECONDS]]]   e.g. bench/server/fanout.sh 10000,19500 1 10
#   (KELVANE_SERVER_BIN=FILE: that build of the scripted server; KELVANE_FANOUT_FLOOR=1: also
#   the floor, a C server that only sends each frame, by send() and by io_uring: what any
#   server that writes each message by itself pays the kernel here)
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
sizes="${1:-10000,19500}"
repeat="${2:-1}"
seconds="${3:-10}"
server_cpus="${KELVANE_SERVER_CPUS:-2,3}"
client_cpus="${KELVANE_CLIENT_CPUS:-4,5}"

# Every phone is a descriptor on each side, and the peers run in this shell's limits too: the
# soft limits go up to the hard ones. A size the limit cannot hold is said to be stopped by
# it (fanout.py), so a limit is never taken for the server's own.
ulimit -n "$(ulimit -Hn)"
ulimit -u "$(ulimit -Hu)" 2>/dev/null || true
echo "# limits: descriptors $(ulimit -n) (hard $(ulimit -Hn)), processes $(ulimit -u), ports $(tr '\t' - </proc/sys/net/ipv4/ip_local_port_range), listen queue $(cat /proc/sys/net/core/somaxconn)"

server_bin="${KELVANE_SERVER_BIN:-}"
if [ -z "$server_bin" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "${KELVANE_JOBS:-3}" --target kelvane_scripted_server >/dev/null
  server_bin=build/bench/bench/kelvane_scripted_server
fi

peers=build/fanout-peers
if [ ! -x "$peers/node_modules/.bin/bun" ] || [ ! -f "$peers/node_modules/ws/package.json" ]; then
  mkdir -p "$peers"
  echo '{"private":true}' >"$peers/package.json"
  (cd "$peers" && npm install --no-save --no-audit --no-fund bun@1.4.4 ws@8.23.0 >/dev/null)
fi

# The peers find their packages beside them.
cp bench/server/fanout/peer-bun.js bench/server/fanout/peer-node.mjs "$peers/"
client=build/fanout-peers/fanout-client
cc -O2 -o "$client" bench/server/fanout/fanout-client.c
floor=""
if [ "${KELVANE_FANOUT_FLOOR:-0}" = 1 ]; then
  cc -O2 -o "$peers/floor-server" bench/server/fanout/floor-server.c -lpthread
  floor=",[\"C send floor\",[\"${peers}/floor-server\",\"0\"]],[\"C io_uring floor\",[\"${peers}/floor-server\",\"0\",\"--uring\"]]"
fi

web="$(mktemp -d)"
trap 'rm -rf "$web"' EXIT
echo '<!doctype html>' >"$web/index.html"
mkdir -p "$web/hls"

config=$(
  cat <<JSON
{"sizes":[${sizes}],"repeat":${repeat},"seconds":${seconds},"rate":20,"client":"${client}",
 "serverCPUs":"${server_cpus}","clientCPUs":"${client_cpus}",
 "servers":[["ours",["${server_bin}","--web","${web}","--hls","${web}/hls","--port","0"]],
            ["Bun",["${peers}/node_modules/.bin/bun","${peers}/peer-bun.js","0"]],
            ["Node ws",["node","${peers}/peer-node.mjs","0"]]${floor}]}
JSON
)
python3 bench/server/fanout/fanout.py "$config"
