#!/usr/bin/env bash
# A firmware upgrade of a version 1 AP, a kind 23 AP and a relaying AP (proxy path): each simulated
# AP downloads its file from the tool's web server on port 9001, the MD5 matches "magicid", and the
# next scan shows the new revision.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan
# Nothing to serve yet: the tool refuses before it starts the web server.
no_server() { ! ip netns exec hvpc ss -ltn 'sport = :9001' | grep -q LISTEN; }
cli upgrade 02:77:00:01:00:23
check "an upgrade without a fitting file is refused" test "$CLI_RC" -eq 1
check "the refusal names the missing file" grep -q 'No firmware files available for upgrade!' "$SYSTEM_TMP/cli.err"
check "no web server was left behind" no_server
check "no child process was abandoned" bash -c "! grep -q 'Destroyed while process' '$SYSTEM_TMP/cli.err'"

v1_file=$(add_firmware HVC120 100 512)
c220_file=$(add_firmware HVC220 120 512)
o300_file=$(add_firmware HVO300 200 512)

cli upgrade 02:77:00:01:00:21 02:77:00:01:00:23 02:77:00:01:00:25
# The version 1 command has no answer, so the tool reports a time-out for that AP.
check "the relaying AP confirmed its upgrade" grep -q 'upgrade  success$' <<<"$(line_of 02:77:00:01:00:25)"

downloaded() { # MAC FILE
    test "$(ap_state "$1" .upgradesDone)" -ge 1 && test "$(ap_state "$1" .lastDownloadMd5)" = "$(firmware_md5 "$2")"
}
check "version 1 AP downloaded its file intact" downloaded 02:77:00:01:00:21 "$v1_file"
check "kind 23 AP downloaded its file intact" downloaded 02:77:00:01:00:23 "$c220_file"
check "relaying AP downloaded its file intact" downloaded 02:77:00:01:00:25 "$o300_file"
check "the web server stopped with the upgrade" no_server
check "an AP that was not asked did not upgrade" test "$(ap_state 02:77:00:01:00:22 .upgradesDone)" -eq 0

cli scan --csv
check "version 1 AP now at revision 100" test "$(csv_field 02:77:00:01:00:21 6)" = 100
check "kind 23 AP now at revision 120" test "$(csv_field 02:77:00:01:00:23 6)" = 120
check "relaying AP now at revision 200" test "$(csv_field 02:77:00:01:00:25 6)" = 200
check "the relaying AP is on the latest file now" test "$(csv_field 02:77:00:01:00:25 8)" = normal
check "every request had the exact wire form" no_rejected_requests
finish
