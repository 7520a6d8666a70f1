#!/usr/bin/env bash
# Proves the coupling's DNS-SD against real Avahi daemons, away from the machine's own network:
# two network namespaces joined by a veth pair, each with a private D-Bus system bus and an
# avahi-daemon of its own. In namespace A our probe (build/…/tests/dnssd_probe) advertises this
# program's service with its TXT record and browses; in namespace B avahi-publish announces a
# presenter, and avahi-browse must see our service with its record.
#
#   tests/tools/avahi-namespace-proof.sh [path/to/dnssd_probe]
#
# Needs root (namespaces, mounts) and the Debian packages avahi-daemon, avahi-utils, dbus,
# iproute2. Exit status 0 when both directions worked.
set -euo pipefail

probe=${1:-build/test/tests/dnssd_probe}
[ "$(id -u)" = 0 ] || { echo "avahi-namespace-proof: braucht root" >&2; exit 77; }
for tool in avahi-daemon avahi-publish avahi-browse dbus-daemon ip; do
  command -v "$tool" >/dev/null || { echo "avahi-namespace-proof: $tool fehlt" >&2; exit 77; }
done
[ -x "$probe" ] || { echo "avahi-namespace-proof: $probe fehlt" >&2; exit 77; }
probe=$(realpath "$probe")

tag="kl$$"
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$tag-a" 2>/dev/null || true
  ip netns del "$tag-b" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$tag-a"
ip netns add "$tag-b"
ip link add "$tag-va" type veth peer name "$tag-vb"
ip link set "$tag-va" netns "$tag-a"
ip link set "$tag-vb" netns "$tag-b"
ip -n "$tag-a" addr add 10.77.0.1/24 dev "$tag-va"
ip -n "$tag-b" addr add 10.77.0.2/24 dev "$tag-vb"
for side in a b; do
  ip -n "$tag-$side" link set lo up
  ip -n "$tag-$side" link set "$tag-v$side" up multicast on
done

# One bus and one daemon per side; the daemon's pid file lives in a private /run/avahi-daemon.
start_side() {
  local side=$1
  local bus="$work/bus-$side"
  cat >"$work/avahi-$side.conf" <<EOF
[server]
host-name=$tag-$side
use-ipv4=yes
use-ipv6=no
allow-interfaces=$tag-v$side
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
EOF
  dbus-daemon --config-file=/usr/share/dbus-1/system.conf --address="unix:path=$bus" --nofork --nopidfile \
    >"$work/dbus-$side.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -S "$bus" ] && break; sleep 0.1; done
  ip netns exec "$tag-$side" unshare -m sh -c "
    mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon &&
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$bus exec avahi-daemon --no-chroot --no-drop-root --no-rlimits \
      -f $work/avahi-$side.conf" >"$work/avahi-$side.log" 2>&1 &
  pids+=($!)
}
start_side a
start_side b
sleep 2

# The sibling: a presenter with its own check path in the TXT record.
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus-b" ip netns exec "$tag-b" \
  avahi-publish -s "Pult" _kelvane-presenter._tcp 9000 "pfad=/api/v1/kopplung" "app=presenter" \
  >"$work/publish.log" 2>&1 &
pids+=($!)

DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus-a" ip netns exec "$tag-a" \
  "$probe" "$tag-va" 18480 20 >"$work/probe.json" 2>"$work/probe.log" &
probe_pid=$!

seen=""
for _ in $(seq 20); do
  seen=$(DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus-b" ip netns exec "$tag-b" \
    avahi-browse -rtp _kelvane-translation._tcp 2>/dev/null | grep '^=' || true)
  [ -n "$seen" ] && break
  sleep 1
done
status=0
wait "$probe_pid" || status=$?

echo "Unser Dienst, von B aus gesehen:"
echo "$seen"
echo "Die App-Liste unseres Prüfers:"
cat "$work/probe.json"
if [ "$status" != 0 ]; then
  echo "avahi-namespace-proof: kein Presenter gefunden (Status $status)" >&2
  cat "$work/probe.log" "$work/avahi-a.log" >&2
  exit 1
fi
for want in 'Kelvane\032Live\032\040probe\041' '"kopplung=KL1"' '"pfad=/api/v1/kopplung"' '"app=translation"' '"v=1"' '"api=/api/v1"' ';18480;'; do
  case "$seen" in
    *"$want"*) ;;
    *) echo "avahi-namespace-proof: unser Eintrag ohne $want" >&2; exit 1 ;;
  esac
done
grep -q '"adresse":"10.77.0.2:9000"' "$work/probe.json" || {
  echo "avahi-namespace-proof: Presenter ohne Adresse 10.77.0.2:9000" >&2
  exit 1
}
echo "avahi-namespace-proof: ok"
