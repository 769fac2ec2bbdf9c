#!/usr/bin/env bash
# halvard-cli watch --notify on the simulated LAN with a notification service on a private session
# bus: three APs whose answers stop reaching the PC raise one grouped "down" notification naming
# them; a fourth, under maintenance, raises none.
source "$(dirname "$0")/systemlib.sh"
require_root
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || {
    echo "SKIP: python3-gi is missing (bash scripts/setup.sh installs it)"
    exit 77
}
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is missing (scripts/setup.sh)"; exit 77; }
start_lan

# Rounds of 2.5 s every 6 s: the APs are cut off in the quiet gap after a round (long enough for a
# slow nft on a busy machine), so that all three miss the same rounds and go down together.
WATCH_TIMINGS="scanListenMs=1500,scanRelayMs=1000,watchIntervalMs=6000"
GONE_MACS="02:77:00:01:00:22 02:77:00:01:00:23 02:77:00:02:00:50"
GONE_IPS="10.77.1.22, 10.77.1.23, 10.77.2.50"
RESTING_MAC=02:77:00:01:00:25
RESTING_IP=10.77.1.25
notes="$SYSTEM_TMP/notifications.jsonl"
out="$SYSTEM_TMP/watch.out"
err="$SYSTEM_TMP/watch.err"

# The session bus on a file socket, so that the PC's network namespace reaches it.
dbus-daemon --session --address="unix:path=$SYSTEM_TMP/bus" --nofork --print-address \
    >"$SYSTEM_TMP/bus.address" 2>"$SYSTEM_TMP/bus.log" &
bus_pid=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$SYSTEM_TMP/bus"
/usr/bin/python3 "$HALVARD_SOURCE/tests/system/notifyservice.py" "$notes" "$SYSTEM_TMP/service.ready" &
service_pid=$!

# The operator's maintenance list, as the window keeps it.
mkdir -p "$SYSTEM_TMP/config/Pellwick"
printf '[General]\nmaintenance=%s\n' "$RESTING_MAC" >"$SYSTEM_TMP/config/Pellwick/Halvard.conf"

check "the notification service owns its name" wait_for 10 test -e "$SYSTEM_TMP/service.ready"

"$SIMLAN" exec-pc env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= XDG_DATA_HOME="$SYSTEM_TMP/data" \
    XDG_CONFIG_HOME="$SYSTEM_TMP/config" HALVARD_TEST_TIMINGS="$WATCH_TIMINGS" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$HALVARD_CLI" --json --app-dir "$APP" \
    watch --notify >"$out" 2>"$err" &
watch_pid=$!
stop_all() {
    kill -0 "$watch_pid" 2>/dev/null && kill -TERM "$watch_pid"
    "$SIMLAN" exec-pc nft delete table inet notifytest 2>/dev/null
    kill -TERM "$service_pid" "$bus_pid" 2>/dev/null
    teardown
}
trap stop_all EXIT

check "the first round ends" wait_for 30 grep -q '^Round 1:' "$err"
check "the second round ends" wait_for 30 grep -q '^Round 2:' "$err"

# The answers of the three APs and of the one under maintenance no longer reach the PC, from the
# gap after the second round on.
"$SIMLAN" exec-pc nft -f - <<NFT
table inet notifytest {
    chain input {
        type filter hook input priority 0; policy accept;
        ip saddr { $GONE_IPS, $RESTING_IP } udp dport { 41996, 41997 } drop
    }
}
NFT
four_down() { [ "$(grep -c '"event":"down"' "$out")" -ge 4 ]; }
check "all four reported down on standard output" wait_for 40 four_down
check "a down notification arrived" wait_for 10 grep -q '"summary": "3 APs down' "$notes"
# Just past the gathering window (2 s): a second notification for the same round would be here.
sleep 3
kill -INT "$watch_pid"
wait "$watch_pid"
check "Ctrl+C ends the watch with status 0" test $? -eq 0
echo "--- notifications received ---"
cat "$notes"

downs="$(jq -c 'select(.summary | test("down"))' "$notes")"
check "exactly one notification for the APs that went down" test "$(grep -c . <<<"$downs")" -eq 1
check "it counts them on the PC's adapter" \
    test "$(jq -r .summary <<<"$downs")" = "3 APs down on hv-pc"
for name in hall office-old lab; do
    check "it names $name" bash -c "jq -r .body <<<'$downs' | grep -q '^$name (10\\.77\\.'"
done
check "it is critical" test "$(jq -r .urgency <<<"$downs")" = 2
check "the AP under maintenance raised none" bash -c "! grep -q relay-west '$notes'"
check "the maintenance AP went down all the same" \
    grep -q "\"event\":\"down\".*\"mac\":\"$RESTING_MAC\".*\"maintenance\":true" "$out"
check "the service was there all along" bash -c "! grep -q 'No desktop notification service' '$err'"
finish
