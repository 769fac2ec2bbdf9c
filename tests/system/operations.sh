#!/usr/bin/env bash
# Operations round-trip through the simulator: reboot, quick setting, a wrong password and an IP
# change, each checked in the tool's report and in what the simulated AP did; an AP that answers too
# late ends in a time-out.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan
add_firmware HVO300 200 >/dev/null

# Only idle APs in normal condition are rebooted; the late one times out. It answers the scan 7 s
# late too, so this scan listens longer, with room for a loaded machine.
TIMINGS="$TIMINGS,scanListenMs=11000" cli reboot 02:77:00:01:00:24 02:77:00:01:00:42
check "reboot reports a failure overall" test "$CLI_RC" -eq 1
check "relay-east rebooted" grep -q 'reboot  success$' <<<"$(line_of 02:77:00:01:00:24)"
check "the late AP timed out" grep -q 'timeout$' <<<"$(line_of 02:77:00:01:00:42)"
check "history: relay-east's reboot succeeded" test "$(history_outcome 02:77:00:01:00:24 reboot)" = success
check "history: the late AP's reboot timed out" test "$(history_outcome 02:77:00:01:00:42 reboot)" = timeout

cli set 02:77:00:01:00:24 APName=east-renamed Ssid2g=lobby-2g
check "quick setting succeeded" test "$CLI_RC" -eq 0
check "quick setting reported" grep -q 'quick setting  success$' <<<"$(line_of 02:77:00:01:00:24)"
check "the AP took the new name" test "$(ap_state 02:77:00:01:00:24 .record.APName)" = east-renamed
check "the AP took the new SSID" test "$(ap_state 02:77:00:01:00:24 .record.Ssid2g)" = lobby-2g

cli --password not-the-password set 02:77:00:01:00:24 APName=intruder
check "a wrong password fails" test "$CLI_RC" -eq 1
check "password error reported" grep -q 'password error$' <<<"$(line_of 02:77:00:01:00:24)"
check "the name stayed" test "$(ap_state 02:77:00:01:00:24 .record.APName)" = east-renamed
check "history: the wrong password is on record" test "$(history_outcome 02:77:00:01:00:24 settings)" = password-error

cli ip 02:77:00:01:00:25 10.77.1.26
check "IP change succeeded" test "$CLI_RC" -eq 0
check "IP change reported" grep -q 'success$' <<<"$(line_of 02:77:00:01:00:25)"
check "the AP moved to its new address" test "$(ap_state 02:77:00:01:00:25 .record.Ipaddr)" = 10.77.1.26

cli ip 02:77:00:01:00:24 10.77.1.22
check "an address another AP holds is refused" test "$CLI_RC" -eq 1
check "with the tool's message" grep -q 'The IP address already exists!' "$SYSTEM_TMP/cli.err"

check "every request had the exact wire form" no_rejected_requests
finish
