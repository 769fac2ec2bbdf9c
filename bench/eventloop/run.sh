#!/usr/bin/env bash
# The event loop's longest stall during a batch reboot of N simulated APs and for one forged relay
# answer, on the simulated LAN. Root; by hand. Usage: bench/eventloop/run.sh [N] [probe binary]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
N="${1:-2000}"
PROBE="${2:-$ROOT/build/bin/bench_eventloop_stall}"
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
echo "== batch reboot of $N APs"
"$SIMLAN" exec-pc "$PROBE" batch || echo "(probe exit $?)"
echo "== forged relay answer"
"$SIMLAN" exec-pc "$PROBE" spoof 1290 || echo "(probe exit $?)"
