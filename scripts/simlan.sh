#!/usr/bin/env bash
# A simulated LAN of access points in two network namespaces on this machine.
#
#   simlan.sh up [config.json]   namespaces, bridge, AP addresses, brokers, simulator (idempotent)
#   simlan.sh down               removes all of it, processes included
#   simlan.sh status             what is up (exit 0 when up, 3 when down)
#   simlan.sh exec-pc <cmd...>   runs a command as the operator's PC (one multicast interface)
#   simlan.sh exec-ap <cmd...>   runs a command in the APs' namespace
#   simlan.sh loss PERCENT       drops that share of UDP datagrams arriving in either namespace
#                                (nftables; 0 removes the rule)
#
# PC namespace "hvpc": hv-pc 10.77.1.10/16, the only interface besides lo.
# AP namespace "hvap": bridge hvbr0 (10.77.1.1/16, the LAN side of hv-pc), bridge hvseg2
# (10.77.9.1/24) for the segment behind a relaying AP; the simulator puts each AP's address on the interface its
# configuration names. Nothing here has a way out of these two namespaces.
#
# Environment: HALVARD_BUILD_DIR (default build) to find bin/apsim, APSIM to name the binary,
# SIMLAN_STATE_DIR (default /run/halvard-simlan) for logs, pids and the APs' state file.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
NS_PC=hvpc
NS_AP=hvap
PC_IF=hv-pc
LAN_IF=hv-lan
BRIDGE=hvbr0
SEGMENT=hvseg2
SEGMENT_PORT=hvseg2-port
RELAY_LINK=hvseg2-relay
PC_ADDR=10.77.1.10/16
BRIDGE_ADDR=10.77.1.1/16
SEGMENT_ADDR=10.77.9.1/24
STATE_DIR="${SIMLAN_STATE_DIR:-/run/halvard-simlan}"
DEFAULT_CONFIG="$ROOT/tools/apsim/examples/mixed-lan.json"

say() { echo "simlan: $*"; }
die() { echo "simlan: $*" >&2; exit 1; }

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        die "needs root to create network namespaces; run it as root (for example: sudo $0 $*)"
    fi
    command -v ip >/dev/null || die "the ip command (iproute2) is missing"
}

find_apsim() {
    local candidate="${APSIM:-$ROOT/${HALVARD_BUILD_DIR:-build}/bin/apsim}"
    case "$candidate" in /*) ;; *) candidate="$ROOT/$candidate" ;; esac
    [ -x "$candidate" ] || die "no simulator at $candidate; build it first (scripts/build.sh)"
    echo "$candidate"
}

# Output is taken whole before it is searched: with pipefail, grep -q leaving early would turn the
# writer's broken pipe into a failure.
contains() { grep -q -- "$2" <<<"$1"; }
ns_exists() { contains "$(ip netns list | awk '{print $1}')" "^$1\$"; }
in_pc() { ip netns exec "$NS_PC" "$@"; }
in_ap() { ip netns exec "$NS_AP" "$@"; }
# Background processes start through nsenter, which replaces itself with the program, so that $!
# is the program's own id.

pid_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }
read_pid() { [ -f "$1" ] && head -n1 "$1" | tr -dc '0-9' || true; }

# Ends one process that this script started, by its id: TERM, then KILL after 5 s.
stop_pid() {
    local pid="$1"
    pid_alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        pid_alive "$pid" || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

setup_links() {
    ns_exists "$NS_PC" || ip netns add "$NS_PC"
    ns_exists "$NS_AP" || ip netns add "$NS_AP"
    in_pc ip link set lo up
    in_ap ip link set lo up
    if ! in_pc ip link show "$PC_IF" >/dev/null 2>&1; then
        # A half-built pair from an interrupted run would block the new one.
        in_ap ip link del "$LAN_IF" 2>/dev/null || true
        ip link add "$PC_IF" netns "$NS_PC" type veth peer name "$LAN_IF" netns "$NS_AP"
    fi
    in_ap ip link show "$BRIDGE" >/dev/null 2>&1 || in_ap ip link add "$BRIDGE" type bridge
    # A bridge that snoops IGMP can hold back the first multicast datagrams; this LAN has one port.
    in_ap ip link set "$BRIDGE" type bridge mcast_snooping 0 forward_delay 0
    in_ap ip link set "$LAN_IF" master "$BRIDGE"
    # The segment behind the relaying AP: a bridge of its own, whose one port is the relay's link.
    in_ap ip link show "$SEGMENT" >/dev/null 2>&1 || in_ap ip link add "$SEGMENT" type bridge
    in_ap ip link set "$SEGMENT" type bridge mcast_snooping 0 forward_delay 0
    if ! in_ap ip link show "$SEGMENT_PORT" >/dev/null 2>&1; then
        in_ap ip link add "$SEGMENT_PORT" type veth peer name "$RELAY_LINK"
    fi
    in_ap ip link set "$SEGMENT_PORT" master "$SEGMENT"

    # Thousands of secondary addresses: removing the first must not take the others with it;
    # answers from other subnets on the same wire must not be dropped by reverse-path checks.
    local key
    for key in net.ipv4.conf.all.rp_filter net.ipv4.conf.default.rp_filter; do
        in_pc sysctl -qw "$key=0"
        in_ap sysctl -qw "$key=0"
    done
    in_ap sysctl -qw net.ipv4.conf.all.promote_secondaries=1
    in_ap sysctl -qw net.ipv4.conf.default.promote_secondaries=1
    in_ap sysctl -qw net.ipv4.ip_forward=1

    in_pc ip link set "$PC_IF" up
    in_ap ip link set "$LAN_IF" up
    in_ap ip link set "$BRIDGE" up
    in_ap ip link set "$SEGMENT_PORT" up
    in_ap ip link set "$RELAY_LINK" up
    in_ap ip link set "$SEGMENT" up
    contains "$(in_pc ip -4 addr show dev "$PC_IF")" "inet $PC_ADDR " || in_pc ip addr add "$PC_ADDR" dev "$PC_IF"
    contains "$(in_ap ip -4 addr show dev "$BRIDGE")" "inet $BRIDGE_ADDR " || in_ap ip addr add "$BRIDGE_ADDR" dev "$BRIDGE"
    contains "$(in_ap ip -4 addr show dev "$SEGMENT")" "inet $SEGMENT_ADDR " || in_ap ip addr add "$SEGMENT_ADDR" dev "$SEGMENT"
    # Every AP address, whatever its subnet, is on the wire: both sides treat everything as on-link.
    in_pc ip route replace 224.0.0.0/4 dev "$PC_IF"
    in_pc ip route replace default dev "$PC_IF"
    in_ap ip route replace 224.0.0.0/4 dev "$BRIDGE"
    in_ap ip route replace default dev "$BRIDGE"
    # Carrier arrives a moment after the links go up; the tool only counts running interfaces.
    wait_running in_pc "$PC_IF"
    wait_running in_ap "$BRIDGE"
}

wait_running() {
    local run="$1" link="$2"
    for _ in $(seq 50); do
        contains "$("$run" ip -o link show "$link")" 'state UP' && return 0
        sleep 0.1
    done
    die "$link did not come up"
}

start_brokers() {
    local apsim="$1" config="$2" address port conf pid
    command -v mosquitto >/dev/null || { say "mosquitto is missing: no telnet brokers"; return 0; }
    while read -r address port; do
        [ -n "$address" ] || continue
        pid="$(read_pid "$STATE_DIR/mosquitto-$address.pid")"
        pid_alive "$pid" && continue
        conf="$STATE_DIR/mosquitto-$address.conf"
        printf 'listener %s %s\nallow_anonymous true\npersistence false\nlog_dest stderr\n' "$port" "$address" >"$conf"
        nsenter --net="/run/netns/$NS_AP" -- mosquitto -c "$conf" </dev/null >"$STATE_DIR/mosquitto-$address.log" 2>&1 &
        echo $! >"$STATE_DIR/mosquitto-$address.pid"
    done < <(in_ap "$apsim" --config "$config" --list-brokers)
}

start_simulator() {
    local apsim="$1" config="$2" pid
    pid="$(read_pid "$STATE_DIR/apsim.pid")"
    pid_alive "$pid" && return 0
    in_ap "$apsim" --config "$config" --check
    in_ap "$apsim" --config "$config" --add-addresses
    start_brokers "$apsim" "$config"
    rm -f "$STATE_DIR/apsim.ready"
    echo "$config" >"$STATE_DIR/config"
    nsenter --net="/run/netns/$NS_AP" -- "$apsim" --config "$config" --state-file "$STATE_DIR/apsim-state.json" \
        --ready-file "$STATE_DIR/apsim.ready" </dev/null >"$STATE_DIR/apsim.log" 2>&1 &
    echo $! >"$STATE_DIR/apsim.pid"
    pid=$!
    for _ in $(seq 300); do
        [ -s "$STATE_DIR/apsim.ready" ] && return 0
        pid_alive "$pid" || break
        sleep 0.1
    done
    tail -n 20 "$STATE_DIR/apsim.log" >&2 || true
    die "the simulator did not come up (log: $STATE_DIR/apsim.log)"
}

stop_simulator() {
    local file
    stop_pid "$(read_pid "$STATE_DIR/apsim.pid")"
    for file in "$STATE_DIR"/mosquitto-*.pid; do
        [ -e "$file" ] || continue
        stop_pid "$(read_pid "$file")"
        rm -f "$file"
    done
    rm -f "$STATE_DIR/apsim.pid" "$STATE_DIR/apsim.ready" "$STATE_DIR/config"
}

cmd_up() {
    need_root up
    local config="${1:-$DEFAULT_CONFIG}"
    [ -f "$config" ] || die "no configuration file $config"
    config="$(cd "$(dirname "$config")" && pwd)/$(basename "$config")"
    local apsim
    apsim="$(find_apsim)"
    mkdir -p "$STATE_DIR"
    if pid_alive "$(read_pid "$STATE_DIR/apsim.pid")" && [ "$(cat "$STATE_DIR/config" 2>/dev/null)" != "$config" ]; then
        # Another LAN was playing: its APs and their addresses go before the new ones come.
        say "another configuration was running; replacing it with $config"
        stop_simulator
        in_ap ip -4 addr flush dev "$BRIDGE"
        in_ap ip -4 addr flush dev "$SEGMENT"
    fi
    setup_links
    start_simulator "$apsim" "$config"
    say "up: PC ${PC_ADDR%/*} in namespace $NS_PC; APs of $(basename "$config") in namespace $NS_AP"
    say "state: $STATE_DIR/apsim-state.json, log: $STATE_DIR/apsim.log"
}

cmd_down() {
    need_root down
    stop_simulator
    # Whatever else still runs in the two namespaces was started through exec-pc or exec-ap.
    local ns pid
    for ns in "$NS_PC" "$NS_AP"; do
        ns_exists "$ns" || continue
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            stop_pid "$pid"
        done
        ip netns del "$ns"
    done
    rm -rf "$STATE_DIR"
    say "down"
}

cmd_status() {
    need_root status
    local up=0 pid file
    if ns_exists "$NS_PC" && ns_exists "$NS_AP"; then
        say "namespaces $NS_PC and $NS_AP exist"
        in_pc ip -4 -brief addr show dev "$PC_IF" 2>/dev/null | sed 's/^/simlan:   PC /'
        say "  $(in_ap ip -4 -o addr show | grep -vc ' lo ') IPv4 addresses on $BRIDGE and $SEGMENT (APs and the two segments' own)"
        up=1
    else
        say "namespaces are not there"
    fi
    pid="$(read_pid "$STATE_DIR/apsim.pid")"
    if pid_alive "$pid"; then
        say "simulator running (pid $pid) with $(cat "$STATE_DIR/config" 2>/dev/null)"
    else
        say "simulator not running"
        up=0
    fi
    for file in "$STATE_DIR"/mosquitto-*.pid; do
        [ -e "$file" ] || continue
        pid="$(read_pid "$file")"
        if pid_alive "$pid"; then
            say "broker $(basename "$file" .pid | sed 's/^mosquitto-//') running (pid $pid)"
        else
            say "broker $(basename "$file" .pid | sed 's/^mosquitto-//') not running"
        fi
    done
    [ "$up" -eq 1 ] && return 0 || return 3
}

cmd_exec() {
    local ns="$1"
    shift
    need_root exec
    [ $# -gt 0 ] || die "exec needs a command"
    ns_exists "$ns" || die "the simulated LAN is not up (run: $0 up)"
    exec ip netns exec "$ns" "$@"
}

# Random loss of the management datagrams, each way: an input rule in both namespaces, so that
# requests and answers are lost independently. TCP (firmware downloads, MQTT) is left alone.
cmd_loss() {
    need_root loss
    local percent="${1:-}" ns
    [[ "$percent" =~ ^[0-9]+$ ]] && [ "$percent" -le 100 ] || die "loss needs a percentage from 0 to 100"
    command -v nft >/dev/null || die "nft (nftables) is missing; scripts/setup.sh installs it"
    for ns in "$NS_PC" "$NS_AP"; do
        ns_exists "$ns" || die "the simulated LAN is not up (run: $0 up)"
        ip netns exec "$ns" nft delete table inet simlan_loss 2>/dev/null || true
        [ "$percent" -eq 0 ] && continue
        ip netns exec "$ns" nft -f - <<EOF
table inet simlan_loss {
    chain input {
        type filter hook input priority 0; policy accept;
        meta l4proto udp numgen random mod 100 < $percent counter drop
    }
}
EOF
    done
    say "UDP loss $percent % on arrival in $NS_PC and $NS_AP"
}

usage() {
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

case "${1:-}" in
up) shift; cmd_up "$@" ;;
down) cmd_down ;;
status) cmd_status ;;
exec-pc) shift; cmd_exec "$NS_PC" "$@" ;;
exec-ap) shift; cmd_exec "$NS_AP" "$@" ;;
loss) shift; cmd_loss "$@" ;;
*) usage ;;
esac
