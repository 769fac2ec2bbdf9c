#!/usr/bin/env bash
# One upgrade of a handful of APs that each go their own way: the command line follows every AP
# through its phases (--json) and ends with each in the right phase, for the right reason; the good
# ones verified on their new revision, and the exit status says that some failed.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan "$(dirname "$0")/upgrade-faults.json"

add_firmware HVC220 120 512 >/dev/null
# The AP that shows its percent gets a file larger than the socket buffers on its way, so that the
# server's byte count follows the AP's reading.
add_firmware HVC230 130 8192 >/dev/null
add_firmware HVO300 200 512 >/dev/null
add_firmware HVC120 100 512 >/dev/null
# Larger than the socket buffers between the server and the AP, so a reader that stops stops the server.
add_firmware HVS400 101 32768 >/dev/null

TIMINGS="$TIMINGS,upgradeDownloadPollMs=250,upgradeProbeMs=500,upgradeStartMs=8000,upgradeStallMs=4000,upgradeDownloadMs=30000,upgradeFlashMs=10000,upgradeRebootMs=10000,upgradeVerifyMs=12000"
cli --json upgrade 02:77:00:05:00:01 02:77:00:05:00:02 02:77:00:05:00:03 02:77:00:05:00:04 \
    02:77:00:05:00:05 02:77:00:05:00:06 02:77:00:05:00:07 02:77:00:05:00:08

# has_line JQ-CONDITION: some line of the last output meets it ($mac is the first argument).
has_line() { jq -s -e --arg mac "$1" "any(.[]; $2)" <<<"$CLI_OUT" >/dev/null; }
# final MAC: "phase failedIn reason" of the AP's last phase line.
final() {
    jq -r --arg mac "$1" 'select(.mac == $mac and .phase != null) | "\(.phase) \(.failedIn // "-") \(.reason // "-")"' \
        <<<"$CLI_OUT" | tail -n 1
}
phases() { # MAC: the phases the AP went through, in order
    jq -r --arg mac "$1" 'select(.mac == $mac and .phase != null) | .phase' <<<"$CLI_OUT" | uniq | paste -sd' '
}

check "an upgrade with failed APs exits 1" test "$CLI_RC" -eq 1
check "every line is JSON" jq -s -e 'length > 0' <<<"$CLI_OUT"
check "every AP starts queued or with its request sent, and its request goes out" jq -s -e \
    'group_by(.mac) | map(map(select(.phase != null) | .phase)) | length == 8
     and all(.[0] == "queued" or .[0] == "requestSent") and all(index("requestSent") != null)' \
    <<<"$CLI_OUT"
check "good AP verified" test "$(final 02:77:00:05:00:01)" = "verified - -"
check "good AP went through every phase" \
    test "$(phases 02:77:00:05:00:01)" = "requestSent downloadStarted downloading downloaded flashing rebooting back verified"
check "good AP showed its download's percent" \
    has_line 02:77:00:05:00:01 '.mac == $mac and .phase == "downloading" and .percent > 0 and .percent < 100'
check "relaying AP verified" test "$(final 02:77:00:05:00:02)" = "verified - -"
check "relaying AP's answer printed" has_line 02:77:00:05:00:02 '.mac == $mac and .result == "success"'
check "version 1 AP verified" test "$(final 02:77:00:05:00:03)" = "verified - -"
check "damaged image: MD5 mismatch reported" test "$(final 02:77:00:05:00:04)" = "failed downloaded imageRejected"
check "stalled download" test "$(final 02:77:00:05:00:05)" = "failed downloading downloadStalled"
check "AP that never comes back" test "$(final 02:77:00:05:00:06)" = "failed rebooting neverCameBack"
check "AP back on its old revision" test "$(final 02:77:00:05:00:07)" = "failed back oldRevision"
check "AP that reboots twice verified" test "$(final 02:77:00:05:00:08)" = "verified - -"
check "AP that reboots twice was seen going away twice" \
    test "$(phases 02:77:00:05:00:08 | grep -o rebooting | wc -l)" -eq 2
check "the good APs run their new revisions" test "$(ap_state 02:77:00:05:00:01 .record.Svn)" = 130

# The same run for people: one line per phase change, and the failure in words.
cli upgrade 02:77:00:05:00:07
check "human lines name the phase" grep -q '^02:77:00:05:00:07  10.77.1.57  downloading [0-9]*%$' <<<"$CLI_OUT"
check "human lines say why it failed" \
    grep -q '^02:77:00:05:00:07  10.77.1.57  failed (back): came back with the old revision$' <<<"$CLI_OUT"
check "a failed AP makes the exit status 1" test "$CLI_RC" -eq 1
check "every request had the exact wire form" no_rejected_requests
finish
