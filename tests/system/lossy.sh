#!/usr/bin/env bash
# 1000 simulated APs on a LAN that loses 10 % of the UDP datagrams each way. A batch quick setting
# and a batch reboot end with a result or a time-out for every AP the scan found, nothing left
# waiting; no AP whose answer reached the PC is reported as timed out; a rescan on a clean LAN
# shows every confirmed setting.
source "$(dirname "$0")/systemlib.sh"
require_root
command -v nft >/dev/null || { echo "FAILED: nft is missing (scripts/setup.sh installs nftables)"; exit 1; }

config="$(mktemp /tmp/halvard-lossy.XXXXXX.json)"
"$APSIM" --generate 1000 --kind 24 --interface hvbr0 --first 10.77.16.1 --mask 255.255.0.0 >"$config"
# Every AP of the batch fits the neighbour table, whatever else the machine holds.
gc3="$(sysctl -n net.ipv4.neigh.default.gc_thresh3)"
sysctl -qw net.ipv4.neigh.default.gc_thresh3=4096
start_lan "$config"
trap 'sysctl -qw net.ipv4.neigh.default.gc_thresh3="$gc3"; rm -f "$config"; teardown' EXIT
"$SIMLAN" loss 10 || { echo "FAILED: loss rule"; exit 1; }
mapfile -t macs < <(jq -r '.aps[].mac' "$config")

# The scan before each batch listens long enough for the answers of 1000 APs and two repeats of
# the discovery pair, and gives relayed APs (none on this LAN) little time; the answer time-outs
# and the pace of the requests are the product's, which the batch results are about.
LOSSY_TIMINGS="scanListenMs=5000,scanRelayMs=1000"

# lossy_batch NAME ARGS...: one operation on every AP with the debug log, which names each action
# answer that reached the tool ("action reply from MAC").
lossy_batch() {
    local name="$1" started=$SECONDS
    shift
    CLI_OUT="$("$SIMLAN" exec-pc env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= \
        HALVARD_TEST_TIMINGS="$LOSSY_TIMINGS" "$HALVARD_CLI" --quiet -v \
        --discovery-repeats 2 --app-dir "$APP" "$@" 2>"$SYSTEM_TMP/$name.log")"
    CLI_RC=$?
    echo "$CLI_OUT" >"$SYSTEM_TMP/$name.out"
    local found results timeouts late
    found=$(grep -vc '  not found$' <<<"$CLI_OUT")
    results=$(grep -cE '  (success|timeout|password error|operation failed|IP conflict)$' <<<"$CLI_OUT")
    timeouts=$(grep -c '  timeout$' <<<"$CLI_OUT")
    echo "$name: exit $CLI_RC after $((SECONDS - started)) s, ${#macs[@]} named, $found found, $results results, $timeouts time-outs"
    check "$name: every AP found ends with a result or a time-out" test "$results" -eq "$found"
    check "$name: nothing left waiting" bash -c "! grep -q 'no answer' '$SYSTEM_TMP/$name.out'"
    check "$name: every named AP has exactly one line" test "$(wc -l <<<"$CLI_OUT")" -eq "${#macs[@]}"
    grep -o 'action reply from [0-9A-F:]*' "$SYSTEM_TMP/$name.log" | awk '{print $4}' | sort -u \
        >"$SYSTEM_TMP/$name.answered"
    late=$(grep '  timeout$' <<<"$CLI_OUT" | awk '{print $1}' | sort -u \
        | comm -12 - "$SYSTEM_TMP/$name.answered" | wc -l)
    check "$name: no AP whose answer reached the PC timed out" test "$late" -eq 0
    check "$name: most APs answered through the loss" test "$(grep -c '  success$' <<<"$CLI_OUT")" -ge 700
}

lossy_batch quicksetting set "${macs[@]}" APName=lossy-check
lossy_batch reboot reboot "${macs[@]}"

# Rescan on a clean LAN: every AP that confirmed the quick setting carries the new name.
"$SIMLAN" loss 0
cli --discovery-repeats 2 scan --csv
confirmed=$(grep '  quick setting  success$' "$SYSTEM_TMP/quicksetting.out" | awk '{print $1}' | sort -u)
renamed=$(grep ',lossy-check,' <<<"$CLI_OUT" | cut -d, -f1 | sort -u)
check "rescan lists every AP" test "$(grep -c '^[0-9A-F][0-9A-F]:' <<<"$CLI_OUT")" -eq "${#macs[@]}"
check "rescan shows every confirmed setting" test -z "$(comm -23 <(echo "$confirmed") <(echo "$renamed"))"
finish
