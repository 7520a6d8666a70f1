#!/usr/bin/env bash
# Visitor fan-out against Bun (publish/subscribe on uWebSockets), Node with `ws` and two floor
# servers, in one run with the same C/epoll clients and the same message bytes: join time, bytes
# per idle phone, p99 latency and the busy time of the server's cores under 20 translation
# events a second over 4 languages, waiting for every phone to have every message, with and
# without a stalled phone, on two rows (loopback as it is, and receive steered to the client
# cores), and the targets at the largest size beside the peers' figures. Everything runs in a
# network namespace of its own with only a loopback (the script must run as root): its
# `rps_cpus` is the steered row's, and nothing else on the machine sees it. The servers are
# pinned to two cores (KELVANE_SERVER_CPUS, 8,9), one client process to each client core
# (KELVANE_CLIENT_CPUS, 10,11,12); on a shared machine pick cores nothing else uses:
#   KELVANE_SERVER_CPUS=8,9 KELVANE_CLIENT_CPUS=10-12 bench/server/fanout.sh 19500 3 10
# Bun and ws come from npm into build/fanout-peers, here only; CI never runs this.
# Usage: bench/server/fanout.sh [SIZES [REPEAT [SECONDS]]]   e.g. bench/server/fanout.sh 10000,19500 3 10
#   (KELVANE_SERVER_BIN=FILE: that build of the scripted server; KELVANE_FANOUT_FLOOR=0: without
#   the floor, a C server that only sends each frame, by send() and by io_uring: what any
#   server that writes each message by itself pays the kernel here; KELVANE_FANOUT_ROWS=steered:
#   one row only; KELVANE_FANOUT_PEERS=0: ours and the floors only; KELVANE_FANOUT_NICE=N: the
#   niceness of servers and clients, -10 unless given; KELVANE_SERVER_BIN_B=FILE: a second build
#   of ours in the same rounds, as "ours B"; KELVANE_FANOUT_PERF=FOLDER: `perf record -g` of each
#   server over the events of each run, one file a run in FOLDER; KELVANE_FANOUT_COUNT=FOLDER:
#   `perf stat` of each server's and its clients' system calls, context switches and refused
#   sends over the events, with the namespace's TCP counters, one file a run in FOLDER)
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
sizes="${1:-10000,19500}"
repeat="${2:-1}"
seconds="${3:-10}"
server_cpus="${KELVANE_SERVER_CPUS:-8,9}"
client_cpus="${KELVANE_CLIENT_CPUS:-10,11,12}"
rows="${KELVANE_FANOUT_ROWS:-loopback,steered}"
# Servers and clients run at this niceness: on a machine that builds beside the bench, a
# server at the builds' own priority gets a share of its cores, not the cores. With the
# kernel's autogroups every session shares the CPU as one, whatever the niceness of its
# processes, so the harness runs in a session of its own whose group takes the niceness too
# (without it the network loops waited 2-3 s for their cores in a run of 10 s).
nice="${KELVANE_FANOUT_NICE:--10}"

# Every phone is a descriptor on each side, and the peers run in this shell's limits too: the
# soft limits go up to the hard ones. A size the limit cannot hold is said to be stopped by
# it (fanout.py), so a limit is never taken for the server's own.
ulimit -n "$(ulimit -Hn)"
ulimit -u "$(ulimit -Hu)" 2>/dev/null || true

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
if [ "${KELVANE_FANOUT_FLOOR:-1}" = 1 ]; then
  cc -O2 -o "$peers/floor-server" bench/server/fanout/floor-server.c -lpthread
  floor=",[\"C send floor\",[\"${peers}/floor-server\",\"0\"]],[\"C io_uring floor\",[\"${peers}/floor-server\",\"0\",\"--uring\"]]"
fi

peer_list=',["Bun",["'"${peers}"'/node_modules/.bin/bun","'"${peers}"'/peer-bun.js","0"]],["Node ws",["node","'"${peers}"'/peer-node.mjs","0"]]'
[ "${KELVANE_FANOUT_PEERS:-1}" = 1 ] || peer_list=""

# A namespace of our own: the steered row writes its loopback's rps_cpus.
namespace="kelvane-fanout-$$"
ip netns add "$namespace"
web="$(mktemp -d)"
trap 'rm -rf "$web"; ip netns del "$namespace"' EXIT
ip netns exec "$namespace" ip link set lo up
in_namespace() { ip netns exec "$namespace" "$@"; }
echo "# limits: descriptors $(ulimit -n) (hard $(ulimit -Hn)), processes $(ulimit -u), ports $(in_namespace cat /proc/sys/net/ipv4/ip_local_port_range | tr '\t' -), listen queue $(in_namespace cat /proc/sys/net/core/somaxconn)"
echo "# namespace $namespace: tcp_wmem $(ip netns exec "$namespace" cat /proc/sys/net/ipv4/tcp_wmem | tr '\t' ' '), tcp_rmem $(ip netns exec "$namespace" cat /proc/sys/net/ipv4/tcp_rmem | tr '\t' ' '), kernel $(uname -r)"
echo '<!doctype html>' >"$web/index.html"
mkdir -p "$web/hls"
# KELVANE_SERVER_BIN_B=FILE: a second build of ours in the same rounds, as "ours B".
server_b=""
[ -n "${KELVANE_SERVER_BIN_B:-}" ] && server_b=",[\"ours B\",[\"${KELVANE_SERVER_BIN_B}\",\"--web\",\"${web}\",\"--hls\",\"${web}/hls\",\"--port\",\"0\"]]"

config=$(
  cat <<JSON
{"sizes":[${sizes}],"repeat":${repeat},"seconds":${seconds},"rate":20,"client":"${client}",
 "serverCPUs":"${server_cpus}","clientCPUs":"${client_cpus}","rows":["${rows//,/\",\"}"],
 "servers":[["ours",["${server_bin}","--web","${web}","--hls","${web}/hls","--port","0"]]${server_b}
            ${peer_list}${floor}]}
JSON
)
# The harness, which stamps each event, runs at the same niceness: its servers and clients too.
# It runs on the client cores, with what it starts unpinned (the drain of a server's output, a
# profile): the busy time of the server's cores is then the server's and the kernel's alone,
# where the harness floating onto them had charged whichever server ran to its stamps and waits.
export config namespace nice client_cpus
setsid --wait sh -c 'if [ -w /proc/self/autogroup ]; then echo "$nice" >/proc/self/autogroup; fi
  echo "# autogroup: $(cat /proc/self/autogroup 2>/dev/null || echo none)"
  exec ip netns exec "$namespace" taskset -c "$client_cpus" nice -n "$nice" python3 bench/server/fanout/fanout.py "$config"'
