#!/usr/bin/env bash
# The window killed in the middle of a batch: its next start, and the command line, list the batch
# as interrupted, with the state each AP had reached when the window died.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

LATE=02:77:00:01:00:42
EAST=02:77:00:01:00:24
WEST=02:77:00:01:00:25
# The window keeps its history in the test's user folders, where the command line reads it.
WINDOW_ENV="HALVARD_WINDOW_HISTORY=1 XDG_DATA_HOME=$SYSTEM_TMP/data XDG_CONFIG_HOME=$SYSTEM_TMP/config"
# The late AP answers 7 s late: the scan listens longer for it, and its reboot is still awaited
# when the window is killed.
WINDOW_TIMINGS="scanListenMs=11000,apAnswerMs=30000" window_driver scan "reboot=$EAST+$WEST+$LATE" \
    >"$SYSTEM_TMP/batch.out" 2>"$SYSTEM_TMP/batch.err" &
batch=$!

# Kill it once the quick APs' answers are in the history and the late one's is not.
check "the window's batch was seen in flight in the history" \
    wait_in_flight "$batch" 200 "$EAST" "$WEST" "$LATE"
kill -KILL "$batch"
wait "$batch"
check "the window was killed" test $? -eq 137
echo "--- the killed window's output ---"
cat "$SYSTEM_TMP/batch.out"
check "it had started the batch and shown no tally" \
    bash -c "grep -q '^step: reboot=' '$SYSTEM_TMP/batch.out' && ! grep -q '^message: Batch reboot' '$SYSTEM_TMP/batch.out'"

# The next start of the window: its history dialog lists the batch as interrupted.
window history
check "the window's next start showed its history" test "$WINDOW_RC" -eq 0
# window_history MAC: "operation state|AP state" of the AP's newest row in the dialog.
window_history() {
    awk -F'|' -v mac="$1" '
        /^history columns: / { sub(/^history columns: /, ""); for (i = 1; i <= NF; i++) col[$i] = i; next }
        /^history row: / { sub(/^history row: /, ""); if ($col["MAC"] == mac) { print $col["Operation state"] "|" $col["AP state"]; exit } }
    ' <<<"$WINDOW_OUT"
}
check "window: relay-east answered before the kill" test "$(window_history "$EAST")" = "interrupted|answered"
check "window: its twin answered before the kill" test "$(window_history "$WEST")" = "interrupted|answered"
check "window: the late AP was still awaited" \
    test "$(window_history "$LATE")" = "interrupted|sent, answer awaited"

# The command line lists it the same way.
check "command line: relay-east answered" test "$(history_state "$EAST" reboot)" = "interrupted answered success"
check "command line: its twin answered" test "$(history_state "$WEST" reboot)" = "interrupted answered success"
check "command line: the late AP was awaited" test "$(history_state "$LATE" reboot)" = "interrupted sent pending"

# A window closed after its batch leaves it ended, with every answer written.
window scan "reboot=$WEST"
check "a later batch in the window ends" test "$WINDOW_RC" -eq 0
check "and is in the history as ended when the window has closed" \
    test "$(history_state "$WEST" reboot)" = "ended answered success"
finish
