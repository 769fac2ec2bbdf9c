#!/usr/bin/env bash
# halvard-cli watch on the simulated LAN: an AP whose answers stop reaching the PC is reported
# down only after three rounds without it, comes back with how long it was gone, and shows in
# the metrics meanwhile; no other AP goes down or comes back; Ctrl+C ends the watch with
# status 0.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

WATCH_TIMINGS="scanListenMs=1500,scanRelayMs=1000,watchIntervalMs=2500"
METRICS_PORT=19464
GONE_MAC=02:77:00:01:00:22
GONE_IP=10.77.1.22
out="$SYSTEM_TMP/watch.out"
err="$SYSTEM_TMP/watch.err"
"$SIMLAN" exec-pc env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= XDG_DATA_HOME="$SYSTEM_TMP/data" \
    XDG_CONFIG_HOME="$SYSTEM_TMP/config" HALVARD_TEST_TIMINGS="$WATCH_TIMINGS" "$HALVARD_CLI" \
    --json --app-dir "$APP" --metrics "$METRICS_PORT" watch >"$out" 2>"$err" &
watch_pid=$!
stop_watch() { kill -0 "$watch_pid" 2>/dev/null && kill -TERM "$watch_pid"; }
trap 'stop_watch; "$SIMLAN" exec-pc nft delete table inet watchtest 2>/dev/null; teardown' EXIT

rounds() { grep -c '^Round ' "$err"; }
scrape() { "$SIMLAN" exec-pc curl -s --max-time 5 "http://127.0.0.1:$METRICS_PORT/metrics"; }

check "the first round ends" wait_for 30 grep -q '^Round 1:' "$err"
check "the first round reports nothing" test ! -s "$out"
check "the metrics list the AP as up" bash -c "$(declare -f scrape); SIMLAN='$SIMLAN'; METRICS_PORT=$METRICS_PORT; scrape | grep -qx 'halvard_ap_up{mac=\"$GONE_MAC\"} 1'"

# The AP's answers no longer reach the PC.
"$SIMLAN" exec-pc nft -f - <<NFT
table inet watchtest {
    chain input {
        type filter hook input priority 0; policy accept;
        ip saddr $GONE_IP udp dport { 41996, 41997 } drop
    }
}
NFT
cut_at=$(rounds)
check "reported down" wait_for 40 grep -q "\"event\":\"down\".*\"mac\":\"$GONE_MAC\"" "$out"
down_at=$(rounds)
echo "cut after round $cut_at, down after round $down_at"
check "down only after three rounds without it" test $((down_at - cut_at)) -ge 3
check "the metrics show it down" bash -c "$(declare -f scrape); SIMLAN='$SIMLAN'; METRICS_PORT=$METRICS_PORT; scrape | grep -qx 'halvard_ap_up{mac=\"$GONE_MAC\"} 0'"

"$SIMLAN" exec-pc nft delete table inet watchtest
check "reported back" wait_for 30 grep -q "\"event\":\"back\".*\"mac\":\"$GONE_MAC\"" "$out"
gone=$(grep "\"event\":\"back\"" "$out" | jq -r '.goneSeconds')
check "gone for at least three intervals" test "${gone:-0}" -ge 7
# The LAN's late AP answers each round only during a later one: it joins as new, and stays.
check "no other AP went down or came back" \
    test "$(grep -v "\"mac\":\"$GONE_MAC\"" "$out" | grep -vc '"event":"new"')" -eq 0

kill -INT "$watch_pid"
wait "$watch_pid"
check "Ctrl+C ends the watch with status 0" test $? -eq 0
cat "$out"
finish
