#!/usr/bin/env bash
# The telnet service of an AP queried, opened and closed over MQTT through the broker that runs in
# the APs' namespace on the AP's own address.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan
ap=10.77.1.22
mac=02:77:00:01:00:22

cli telnet query "$ap"
check "telnet starts off" test "$CLI_OUT" = "$ap  telnet is off"
cli telnet open "$ap"
check "open succeeds" test "$CLI_RC" -eq 0 -a "$CLI_OUT" = "$ap  success"
check "the AP's telnet is on" test "$(ap_state $mac .telnetEnabled)" = true
cli telnet query "$ap"
check "query sees it on" test "$CLI_OUT" = "$ap  telnet is on"
cli telnet close "$ap"
check "close succeeds" test "$CLI_RC" -eq 0
check "the AP's telnet is off" test "$(ap_state $mac .telnetEnabled)" = false
cli telnet query 10.77.1.23
check "an AP without a broker times out" test "$CLI_RC" -eq 1 -a "$CLI_OUT" = "10.77.1.23  timeout"
finish
