#!/usr/bin/env bash
# The main window on the mixed LAN with the product's 15 s + 20 s scan: one row per AP, with the
# Device Info text of its condition.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan
add_firmware HVO300 200 >/dev/null

ROWS="$("$SIMLAN" exec-pc env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen \
    XDG_CONFIG_HOME="$SYSTEM_TMP/config" XDG_RUNTIME_DIR="$SYSTEM_TMP/runtime" \
    "$WINDOW_PROBE" "$APP" 2>"$SYSTEM_TMP/window.err")"
RC=$?
echo "$ROWS"
grep -v '^halvard\.' "$SYSTEM_TMP/window.err" | sed 's/^/stderr: /'
check "the window finished the scan" test "$RC" -eq 0
check "progress was reported while scanning" grep -q '^progress reports: [1-9]' "$SYSTEM_TMP/window.err"

expect() { # MAC IP DEVICE-INFO BUTTON
    local row
    row="$(grep "^$1|" <<<"$ROWS" || true)"
    check "$1 has one row" test "$(grep -c "^$1|" <<<"$ROWS")" -eq 1
    check "$1: $2, '$3', $4" test "$row" = "$1|$2|$3|$4"
}
expect 02:77:00:01:00:21 10.77.1.21 "Update Firmware" button
expect 02:77:00:01:00:22 10.77.1.22 "Update Firmware" button
expect 02:77:00:01:00:23 10.77.1.23 "Update Firmware" button
expect 02:77:00:01:00:24 10.77.1.24 "SIM V3.0.200.200" -
expect 02:77:00:01:00:25 10.77.1.25 "Update Firmware" button
expect 02:77:00:01:00:30 10.77.1.30 "Off(IP Repeated)" -
expect 02:77:00:01:00:31 10.77.1.30 "Off(IP Repeated)" -
expect 02:77:00:02:00:50 10.77.2.50 "Off(Different Segments)" -
expect 02:77:00:09:00:11 10.77.9.11 "Off(Different Segments)" -
expect 02:77:00:09:00:12 10.77.9.12 "Off(Different Segments)" -
check "13 rows" test "$(grep -c '^02:77:' <<<"$ROWS")" -eq 13
finish
