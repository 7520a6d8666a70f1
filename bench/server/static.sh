#!/usr/bin/env bash
# Static files on loopback: the server (with a scripted session) against nginx serving the
# same folders in the same run, each pinned to the same cores (0,1 unless KELVANE_SERVER_CPUS
# says otherwise, nginx with one worker per core), wrk with keep-alive on others (2-5 unless
# KELVANE_WRK_CPUS; -t4 -c64). Three files: index.html, a 20 kB HLS segment and a 1 MB one,
# each measured RUNS times (3), ours and nginx's in turn. Prints the ratio table of issue 54
# and the CPU time per request of each (which varies less with the machine's load than the
# rates), with the machine's load before and after: on a shared machine the ratios of one run are
# what counts, not the absolute rates.
# Installs wrk and nginx from Debian itself; CI never runs this.
# Usage: bench/server/static.sh [SECONDS_PER_RUN] [RUNS]   (KELVANE_SERVER_BIN=FILE: that server)
#   e.g. KELVANE_SERVER_CPUS=4,5 KELVANE_WRK_CPUS=6-9 bench/server/static.sh 5 3
# KELVANE_SERVER_BIN_B=FILE measures a second build of the server in the same rounds (ours,
# then B, then nginx each round), on the same cores: an A/B of two builds in one run, with
# both ratios to nginx's rounds.
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
duration="${1:-5}"
runs="${2:-3}"
server_cpus="${KELVANE_SERVER_CPUS:-0,1}"
wrk_cpus="${KELVANE_WRK_CPUS:-2-5}"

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
server_pid="" server_b_pid="" nginx_conf=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$server_b_pid" ] && kill "$server_b_pid" 2>/dev/null || true
  [ -n "$nginx_conf" ] && nginx -c "$nginx_conf" -s stop 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

# nginx's workers run as another user: they must be able to read the folder.
chmod 755 "$folder"
mkdir -p "$folder/web" "$folder/hls/en" "$folder/nginx"
cp web/index.html "$folder/web/index.html"
head -c 20480 /dev/urandom > "$folder/hls/en/seg1.m4s"
head -c 1048576 /dev/urandom > "$folder/hls/en/big.m4s"

# The server runs while its standard input, a fifo held open here, stays open. It runs in a
# session of its own, as nginx does once it has become a daemon: with the kernel's autogroups
# (sched_autogroup_enabled) a session shares the CPU with the others as one, so in this
# script's session the server would share its cores' time with wrk while nginx has its own.
# start_server BIN NAME: starts BIN on the fifo NAME.in, held open on a descriptor of this
# script's; sets started_pid and started_port.
start_server() {
  local fd
  mkfifo "$folder/$2.in"
  taskset -c "$server_cpus" setsid "$1" --web "$folder/web" --hls "$folder/hls" --port 0 \
    < "$folder/$2.in" > "$folder/$2.out" &
  started_pid=$!
  exec {fd}>"$folder/$2.in"
  for _ in $(seq 100); do grep -q port "$folder/$2.out" 2>/dev/null && break; sleep 0.1; done
  started_port=$(head -n1 "$folder/$2.out" | sed 's/[^0-9]//g')
}
start_server "$server_bin" ours
server_pid=$started_pid ours=$started_port
server_b="${KELVANE_SERVER_BIN_B:-}"
if [ -n "$server_b" ]; then
  start_server "$server_b" ours-b
  server_b_pid=$started_pid ours_b=$started_port
fi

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
  # Descriptors and sizes of the files served kept open, as a tuned nginx for static files has.
  open_file_cache max=1000 inactive=60s;
  open_file_cache_valid 60s;
  open_file_cache_errors on;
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

# CPU ticks of the given processes, from /proc: user and system.
ticks() {
  local user=0 system=0 p u s
  for p in "$@"; do
    read -r u s < <(awk '{print $14, $15}' "/proc/$p/stat")
    user=$((user + u)) system=$((system + s))
  done
  echo "$user $system"
}

# Idle ticks of wrk's cores and the ticks of the machine's clock, from /proc/stat.
wrk_idle() {
  local list
  list=$(python3 -c 'import sys
out = []
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    out += range(int(a), int(b or a) + 1)
print(" ".join(f"cpu{c}" for c in out))' "$wrk_cpus")
  awk -v list="$list" 'BEGIN { n = split(list, want); for (i = 1; i <= n; i++) w[want[i]] = 1 }
    $1 in w { idle += $5 + $6; cores++ } END { print idle, cores }' /proc/stat
}

# Prints the rate, the CPU microseconds per request of the processes given after the URL
# (which on a loaded machine varies less than the rate itself) and how busy wrk's cores were:
# where they are all but full, the rate is wrk's, and the CPU per request is the comparison.
rate() {
  # A rate of error replies measures nothing: every reply must be a 200.
  local out url="$1" user0 system0 user1 system1 idle0 idle1 cores t0 t1
  shift
  read -r user0 system0 < <(ticks "$@")
  read -r idle0 cores < <(wrk_idle)
  t0=$(date +%s.%N)
  out=$(taskset -c "$wrk_cpus" wrk -t4 -c64 -d"${duration}s" "$url")
  t1=$(date +%s.%N)
  read -r idle1 cores < <(wrk_idle)
  read -r user1 system1 < <(ticks "$@")
  if grep -qE "Non-2xx|Socket errors" <<<"$out"; then
    echo "error replies from $url:" >&2
    echo "$out" >&2
    exit 1
  fi
  awk -v user=$((user1 - user0)) -v kernel=$((system1 - system0)) -v hz="$(getconf CLK_TCK)" \
    -v idle=$((idle1 - idle0)) -v cores="$cores" -v wall="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" '
    /requests in/ { n = $1 }
    /Requests\/sec/ { r = $2 }
    END { printf "%.0f %.1f (%.1f+%.1f) %.0f", r, (user + kernel) * 1e6 / hz / n, user * 1e6 / hz / n, kernel * 1e6 / hz / n,
          100 * (1 - idle / hz / (wall * cores)) }' <<<"$out"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "load before: $(load) on $(nproc) cores; server and nginx on cores $server_cpus, wrk -t4 -c64 on $wrk_cpus, ${duration} s per run"
echo
nginx_pids=$(pgrep -P "$(cat "$folder/nginx/nginx.pid")" | tr '\n' ' ')
cpu_table=""
if [ -n "$server_b" ]; then
  echo "ours: $server_bin; B: $server_b"
  echo
  echo "| file | ours req/s | B req/s | nginx req/s | ours ÷ nginx | B ÷ nginx |"
  echo "|---|---|---|---|---|---|"
else
  echo "| file | ours req/s | nginx req/s | ours ÷ nginx |"
  echo "|---|---|---|---|"
fi
for path in /index.html /audio/en/seg1.m4s /audio/en/big.m4s; do
  case "$path" in
    /index.html) size="$(( $(stat -c %s "$folder/web/index.html") / 100 ))" label="\`$path\` ($((size / 10)).$((size % 10)) kB)" ;;
    */seg1.m4s) label="\`$path\` (20 kB)" ;;
    */big.m4s) label="\`$path\` (1 MB)" ;;
  esac
  ours_rates=() nginx_rates=() ratios=() ours_cpu=() nginx_cpu=() b_rates=() b_ratios=() b_cpu=()
  cpu_ratios=() b_cpu_ratios=() wrk_busy=()
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    read -r a ac acs aw <<<"$(rate "http://127.0.0.1:$ours$path" "$server_pid")"
    if [ -n "$server_b" ]; then
      read -r ab abc abcs abw <<<"$(rate "http://127.0.0.1:$ours_b$path" "$server_b_pid")"
      b_rates+=("$ab") b_cpu+=("$abc $abcs")
    fi
    # shellcheck disable=SC2086
    read -r b bc bcs bw <<<"$(rate "http://127.0.0.1:$nginx_port$path" $nginx_pids)"
    ours_rates+=("$a") nginx_rates+=("$b") ours_cpu+=("$ac $acs") nginx_cpu+=("$bc $bcs")
    wrk_busy+=("$aw, $bw")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')")
    cpu_ratios+=("$(awk -v a="$ac" -v b="$bc" 'BEGIN { printf "%.2f", a / b }')")
    if [ -n "$server_b" ]; then
      b_ratios+=("$(awk -v a="$ab" -v b="$b" 'BEGIN { printf "%.2f", a / b }')")
      b_cpu_ratios+=("$(awk -v a="$abc" -v b="$bc" 'BEGIN { printf "%.2f", a / b }')")
    fi
  done
  join() { local IFS=/; echo "$*" | sed 's|/| / |g'; }
  if [ -n "$server_b" ]; then
    echo "| $label | $(join "${ours_rates[@]}") | $(join "${b_rates[@]}") | $(join "${nginx_rates[@]}") | $(join "${ratios[@]}") | $(join "${b_ratios[@]}") |"
    cpu_table+="| $label | $(join "${ours_cpu[@]}") | $(join "${b_cpu[@]}") | $(join "${nginx_cpu[@]}") | $(join "${cpu_ratios[@]}") | $(join "${b_cpu_ratios[@]}") | $(join "${wrk_busy[@]}") |"$'\n'
  else
    echo "| $label | $(join "${ours_rates[@]}") | $(join "${nginx_rates[@]}") | $(join "${ratios[@]}") |"
    cpu_table+="| $label | $(join "${ours_cpu[@]}") | $(join "${nginx_cpu[@]}") | $(join "${cpu_ratios[@]}") | $(join "${wrk_busy[@]}") |"$'\n'
  fi
done
echo
echo "CPU per request (µs, user and system of the server's process or nginx's workers; in brackets user + system),"
echo "its ratio (the smaller the cheaper ours), and the busy share of wrk's cores in each round (ours, nginx): where"
echo "they are all but full (the 1 MB file), the rates are wrk's and the CPU per request is the comparison:"
echo
if [ -n "$server_b" ]; then
  echo "| file | ours | B | nginx | ours ÷ nginx, CPU per request | B ÷ nginx, CPU per request | wrk's cores busy % |"
  echo "|---|---|---|---|---|---|---|"
else
  echo "| file | ours | nginx | ours ÷ nginx, CPU per request | wrk's cores busy % |"
  echo "|---|---|---|---|---|"
fi
printf '%s' "$cpu_table"
echo
echo "load after: $(load)"
