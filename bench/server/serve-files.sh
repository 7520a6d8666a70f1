#!/usr/bin/env bash
# File serving on loopback: the server (with a scripted session) against nginx serving the
# same folder in the same run, each pinned to the same cores (0,1 unless KELVANE_SERVER_CPUS
# says otherwise), wrk on others (2,3 unless KELVANE_WRK_CPUS). Three files: a 20 KB HLS
# segment, a 1 MB file and index.html. Prints requests per second and the ratio.
# Installs wrk and nginx from Debian itself; CI never runs this.
# Usage: bench/server/serve-files.sh [SECONDS_PER_RUN]   (KELVANE_SERVER_BIN=FILE: that server)
#   e.g. KELVANE_SERVER_CPUS=4,5 KELVANE_WRK_CPUS=6,7 bench/server/serve-files.sh
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
duration="${1:-5}"
server_cpus="${KELVANE_SERVER_CPUS:-0,1}"
wrk_cpus="${KELVANE_WRK_CPUS:-2,3}"

# One nginx worker per server core, each bound to its core: nginx takes a bit mask per worker.
nginx_workers=0 nginx_masks=""
IFS=, read -ra cores <<<"$server_cpus"
for core in "${cores[@]}"; do
  [[ "$core" =~ ^[0-9]+$ ]] || { echo "KELVANE_SERVER_CPUS: a list of core numbers, e.g. 0,1" >&2; exit 2; }
  mask=$(printf '1%*s' "$core" '' | tr ' ' 0)
  nginx_masks+=" $mask"
  nginx_workers=$((nginx_workers + 1))
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for p in wrk nginx-light; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done

# KELVANE_SERVER_BIN runs another build of the server instead (to compare two of them).
server_bin="${KELVANE_SERVER_BIN:-}"
if [ -z "$server_bin" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "${KELVANE_JOBS:-3}" --target kelvane_scripted_server >/dev/null
  server_bin=build/bench/bench/kelvane_scripted_server
fi

folder="$(mktemp -d)"
server_pid="" nginx_conf=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_conf" ] && nginx -c "$nginx_conf" -s stop 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

# nginx's workers run as another user: they must be able to read the folder.
chmod 755 "$folder"
mkdir -p "$folder/web" "$folder/hls/en" "$folder/nginx"
cp web/index.html "$folder/web/index.html"
head -c 20480 /dev/urandom > "$folder/hls/en/seg1.m4s"
head -c 1048576 /dev/urandom > "$folder/web/big.bin"

# The server runs while its standard input, a fifo held open here, stays open.
mkfifo "$folder/in"
taskset -c "$server_cpus" "$server_bin" --web "$folder/web" --hls "$folder/hls" --port 0 \
  < "$folder/in" > "$folder/out" &
server_pid=$!
exec 3>"$folder/in"
for _ in $(seq 100); do grep -q port "$folder/out" 2>/dev/null && break; sleep 0.1; done
ours=$(head -n1 "$folder/out" | sed 's/[^0-9]//g')

nginx_conf="$folder/nginx/nginx.conf"
# A port next to ours may be taken by something else: try a few until nginx binds one.
nginx_port=""
for candidate in $(shuf -i 20000-60000 -n 10); do
  cat > "$nginx_conf" <<EOF
worker_processes $nginx_workers;
worker_cpu_affinity$nginx_masks;
pid $folder/nginx/nginx.pid;
error_log $folder/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $folder/nginx;
  proxy_temp_path $folder/nginx;
  fastcgi_temp_path $folder/nginx;
  uwsgi_temp_path $folder/nginx;
  scgi_temp_path $folder/nginx;
  server {
    listen 127.0.0.1:$candidate;
    root $folder/web;
    location /audio/ { alias $folder/hls/; }
  }
}
EOF
  if taskset -c "$server_cpus" nginx -c "$nginx_conf" 2>/dev/null; then nginx_port=$candidate; break; fi
done
[ -n "$nginx_port" ] || { echo "nginx did not start" >&2; exit 1; }
sleep 0.5

rate() {
  # A rate of error replies measures nothing: every reply must be a 200.
  local out
  out=$(taskset -c "$wrk_cpus" wrk -t2 -c32 -d"${duration}s" "$1")
  if grep -qE "Non-2xx|Socket errors" <<<"$out"; then
    echo "error replies from $1:" >&2
    echo "$out" >&2
    exit 1
  fi
  awk '/Requests\/sec/ {print $2}' <<<"$out"
}

printf '%-22s %14s %14s %7s\n' file "ours req/s" "nginx req/s" ratio
for path in /audio/en/seg1.m4s /big.bin /index.html; do
  a=$(rate "http://127.0.0.1:$ours$path")
  b=$(rate "http://127.0.0.1:$nginx_port$path")
  awk -v p="$path" -v a="$a" -v b="$b" 'BEGIN { printf "%-22s %14s %14s %7.2f\n", p, a, b, a / b }'
done
