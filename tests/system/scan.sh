#!/usr/bin/env bash
# A mixed LAN scanned with the real 15 s + 20 s phases: every AP found once with the right condition,
# the APs behind the relaying AP included.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan
# The relaying APs at revision 200 are on the library's latest file; the one at 180 is offered it.
add_firmware HVO300 200 >/dev/null

# The one system test with the product's own waits.
started=$(date +%s%N)
TIMINGS= cli scan --csv
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
check "scan exits 0" test "$CLI_RC" -eq 0
# 15 s + 20 s on coarse timers, which may fire up to 5 % early.
check "the scan took the two phases (${elapsed_ms} ms)" test "$elapsed_ms" -ge 33250

expect() { # MAC IP KIND CONDITION
    local row
    row="$(csv_row "$1")"
    check "$1 listed once" test "$(grep -c "^$1," <<<"$CLI_OUT")" -eq 1
    check "$1 at $2, kind $3, $4" test "$(cut -d, -f2,4,8 <<<"$row")" = "$2,$3,$4"
}
expect 02:77:00:01:00:21 10.77.1.21 16 "update offered"
expect 02:77:00:01:00:22 10.77.1.22 23 "update offered"
expect 02:77:00:01:00:23 10.77.1.23 23 "update offered"
expect 02:77:00:01:00:24 10.77.1.24 24 "normal"
expect 02:77:00:01:00:25 10.77.1.25 24 "update offered"
expect 02:77:00:01:00:30 10.77.1.30 23 "IP repeated"
expect 02:77:00:01:00:31 10.77.1.30 23 "IP repeated"
expect 02:77:00:01:00:42 10.77.1.42 24 "normal"
expect 02:77:00:02:00:50 10.77.2.50 23 "different segment"
# Reported by the relaying AP for the segment behind it.
expect 02:77:00:09:00:11 10.77.9.11 22 "different segment"
expect 02:77:00:09:00:12 10.77.9.12 22 "different segment"
check "the version 1 AP's firmware identity arrived" test "$(csv_field 02:77:00:01:00:21 5,6)" = "HVC120,90"
check "13 APs in all" test "$(grep -c '^02:77:' <<<"$CLI_OUT")" -eq 13
check "every request had the exact wire form" no_rejected_requests

# A second running multicast adapter on the PC: the tool refuses to guess which LAN is meant.
"$SIMLAN" exec-pc ip link add hv-extra0 type veth peer name hv-extra1
"$SIMLAN" exec-pc ip link set hv-extra0 up
"$SIMLAN" exec-pc ip link set hv-extra1 up
sleep 1
cli scan
check "two adapters: refused with exit 2" test "$CLI_RC" -eq 2
check "two adapters: the tool says why" \
    grep -q 'There are two or more network cards, please turn off and keep one.' "$SYSTEM_TMP/cli.err"
"$SIMLAN" exec-pc ip link del hv-extra0
finish
