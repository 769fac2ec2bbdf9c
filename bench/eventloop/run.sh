#!/usr/bin/env bash
# The event loop's longest stall during a batch reboot of N simulated APs, for one forged relay
# answer and for forged version 1 discovery answers, on the simulated LAN. Root; by hand.
#
#   bench/eventloop/run.sh [N] [probe binary]...
#
# N: simulated APs (default 2000). Several probe binaries (for example a copy of an older build's
# bench_eventloop_stall) run one after the other for each case, on the same LAN, so that their
# figures compare within one run; each case of each probe also reports its idle reference.
# STALL_CASES picks the cases (default "batch spoof v1spoof"; "watch" measures the background
# rounds, STALL_WATCH_ROUNDS of them after the one that fills the list, about a minute each);
# STALL_RELAY_COUNT (1290) and STALL_V1_COUNT (500) size the forged input.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
N="${1:-2000}"
shift || true
PROBES=("$@")
[ ${#PROBES[@]} -gt 0 ] || PROBES=("$ROOT/build/bin/bench_eventloop_stall")
CASES="${STALL_CASES:-batch spoof v1spoof}"
APSIM="${APSIM:-$ROOT/build/bin/apsim}"
SIMLAN="$ROOT/scripts/simlan.sh"
OUT="$(mktemp -d /tmp/halvard-stall.XXXXXX)"
export SIMLAN_STATE_DIR="$OUT/simlan"
mkdir -p "$SIMLAN_STATE_DIR"
gc3="$(sysctl -n net.ipv4.neigh.default.gc_thresh3)"
cleanup() { "$SIMLAN" down >/dev/null 2>&1 || true; sysctl -qw net.ipv4.neigh.default.gc_thresh3="$gc3"; }
trap cleanup EXIT
trap "exit 130" INT TERM
# Every AP of the batch must be reachable: the neighbour table holds them all for the run.
sysctl -qw net.ipv4.neigh.default.gc_thresh3=$((N * 2 + 1024))
"$APSIM" --generate "$N" --kind 24 --interface hvbr0 --first 10.77.16.1 --mask 255.255.0.0 >"$OUT/lan.json"
"$SIMLAN" down >/dev/null 2>&1 || true
"$SIMLAN" up "$OUT/lan.json" >/dev/null
for case in $CASES; do
    for probe in "${PROBES[@]}"; do
        case "$case" in
        batch) echo "== batch reboot of $N APs ($probe)"; args=(batch) ;;
        spoof) echo "== forged relay answer ($probe)"; args=(spoof "${STALL_RELAY_COUNT:-1290}") ;;
        v1spoof) echo "== forged version 1 discovery answers ($probe)"; args=(v1spoof "${STALL_V1_COUNT:-500}") ;;
        watch) echo "== watching $N APs at the product's interval ($probe)"; args=(watch "${STALL_WATCH_ROUNDS:-3}") ;;
        *) echo "unknown case $case" >&2; exit 2 ;;
        esac
        echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
        "$SIMLAN" exec-pc "$probe" "${args[@]}" || echo "(probe exit $?)"
    done
done
