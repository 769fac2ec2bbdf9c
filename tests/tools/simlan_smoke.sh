#!/usr/bin/env bash
# The simulated LAN from the outside: up twice (the second changes nothing), the PC namespace as the
# tool needs it, every AP of the mixed example answering through the real groups, the relay listing
# the APs behind it, and down leaving nothing behind. Exits 77 (skipped) without root.
set -uo pipefail

ROOT="$1"
PROBE="$2"
export APSIM="$3"
export SIMLAN_STATE_DIR
SIMLAN_STATE_DIR="$(mktemp -d /tmp/simlan-smoke.XXXXXX)"
SIMLAN="$ROOT/scripts/simlan.sh"
failures=0

check() {
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

lacks() { ! grep -q "$1" <<<"$2"; }

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the simulated LAN needs root (network namespaces)"
    exit 77
fi
if ip netns list | grep -qw hvpc; then
    echo "SKIP: a simulated LAN is already up on this machine; not touching it"
    exit 77
fi
trap '"$SIMLAN" down >/dev/null 2>&1 || true; rm -rf "$SIMLAN_STATE_DIR"' EXIT

check "up" "$SIMLAN" up
pid="$(head -n1 "$SIMLAN_STATE_DIR/apsim.pid")"
check "up again" "$SIMLAN" up
check "the second up kept the same simulator" test "$(head -n1 "$SIMLAN_STATE_DIR/apsim.pid")" = "$pid"
check "status says up" "$SIMLAN" status

links="$("$SIMLAN" exec-pc ip -o link show | grep -v ': lo:' | grep -c 'MULTICAST')"
check "one multicast interface besides lo in the PC namespace" test "$links" -eq 1
check "a route for multicast in the PC namespace" sh -c "\"$SIMLAN\" exec-pc ip route show 224.0.0.0/4 | grep -q dev"
check "a broker on the telnet AP" sh -c "\"$SIMLAN\" exec-ap ss -ltn | grep -q '10.77.1.22:1883'"

answers="$("$SIMLAN" exec-pc "$PROBE" 8000)"
echo "$answers"
for mac in 02:77:00:01:00:22 02:77:00:01:00:23 02:77:00:01:00:24 02:77:00:01:00:25 02:77:00:01:00:30 \
    02:77:00:01:00:31 02:77:00:01:00:40 02:77:00:01:00:41 02:77:00:01:00:42 02:77:00:02:00:50; do
    check "$mac answers the version 2 scan once" test "$(grep -c "^v2 $mac " <<<"$answers")" -eq 1
done
check "the version 1 AP answers from its own address" grep -q '^v1 02:77:00:01:00:21 10.77.1.21 ' <<<"$answers"
check "the twins both answer from 10.77.1.30" test "$(grep -c ' 10.77.1.30 ' <<<"$answers")" -eq 2
check "APs behind the relay do not answer directly" lacks '02:77:00:09:' "$answers"
check "nothing malformed" lacks BAD "$answers"

relayed="$("$SIMLAN" exec-pc "$PROBE" 500 10.77.1.24)"
echo "$relayed"
check "the relay answers the relay query" grep -q '^relay 02:77:00:01:00:24 10.77.1.24 24 ' <<<"$relayed"
check "the relay lists both APs behind it" test "$(grep -c '^behind 02:77:00:09:00:1[12] 10.77.9.1[12] ' <<<"$relayed")" -eq 2

check "down" "$SIMLAN" down
check "the namespaces are gone" sh -c "! ip netns list | grep -qE 'hvpc|hvap'"
check "the simulator has ended" sh -c "! kill -0 $pid 2>/dev/null"
trap - EXIT
rm -rf "$SIMLAN_STATE_DIR"
[ "$failures" -eq 0 ]
