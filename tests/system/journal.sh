#!/usr/bin/env bash
# A front end killed in the middle of a batch: the next start lists the batch as interrupted, with
# the state each AP had reached when the process died.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

# relay-east and its twin answer at once; the late AP answers 7 s late and is still awaited when
# the command line is killed. Its scan answer is late too, so the scan listens longer.
LATE=02:77:00:01:00:42
EAST=02:77:00:01:00:24
WEST=02:77:00:01:00:25
"$SIMLAN" exec-pc env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= XDG_DATA_HOME="$SYSTEM_TMP/data" \
    XDG_CONFIG_HOME="$SYSTEM_TMP/config" \
    HALVARD_TEST_TIMINGS="$TIMINGS,scanListenMs=11000,apAnswerMs=30000" \
    "$HALVARD_CLI" --quiet --app-dir "$APP" reboot "$EAST" "$WEST" "$LATE" \
    >"$SYSTEM_TMP/batch.out" 2>"$SYSTEM_TMP/batch.err" &
batch=$!

# state_of MAC: "run state outcome" of the AP in the newest reboot, as the history lists it now.
state_of() { history_state "$1" reboot; }

# Kill it once the quick APs' answers are in the history and the late one's is not.
check "the batch was seen in flight in the history" wait_in_flight "$batch" 120 "$EAST" "$WEST" "$LATE"
kill -KILL "$batch"
wait "$batch"
check "the command line was killed" test $? -eq 137
check "it had printed the quick answers" grep -q "^$EAST .*reboot  success$" "$SYSTEM_TMP/batch.out"

# The next start of the command line: the batch is interrupted, each AP with its last state.
check "relay-east answered before the kill" test "$(state_of "$EAST")" = "interrupted answered success"
check "its twin answered before the kill" test "$(state_of "$WEST")" = "interrupted answered success"
check "the late AP was still awaited" test "$(state_of "$LATE")" = "interrupted sent pending"
cli history --kind reboot
check "the table lists the batch as interrupted" \
    test "$(grep -c 'interrupted$' <<<"$CLI_OUT")" -eq 3

# A command that runs to its end is not interrupted.
cli set "$EAST" APName=after-the-kill
check "a later command succeeds" test "$CLI_RC" -eq 0
cli history --json --kind settings --mac "$EAST"
check "and ends in the history" test "$(jq -r '.[0] | "\(.run) \(.state)"' <<<"$CLI_OUT")" = "ended answered"
finish
