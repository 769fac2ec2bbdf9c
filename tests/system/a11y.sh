#!/usr/bin/env bash
# The real window on the simulated LAN through the accessibility bus, as a screen reader user
# works it (tests/system/atspi_window.py), and the simulator's account of what it rebooted.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

# The window with what it expects beside it: its own copy, so that the web server it starts runs
# from the private application folder.
cp "$HALVARD_WINDOW_BUILT" "$APP/halvard"
cp -a "$(dirname "$HALVARD_WINDOW_BUILT")/resource" "$APP/" 2>/dev/null || true
cp -a "$(dirname "$HALVARD_WINDOW_BUILT")/translations" "$APP/" 2>/dev/null || true

# The two APs in normal condition (the others are offered an update, busy or unreachable, and a
# reboot leaves them alone).
REBOOT_MACS="02:77:00:01:00:24 02:77:00:01:00:25"
# Without its node_modules the web server cannot start: the window must say so and work on.
WEBSERVER_STARTS=1
if [ ! -d "$APP/webserver/node_modules" ]; then
    WEBSERVER_STARTS=0
    echo "note: no node_modules in the web server copy; the window is expected to report its server"
fi
HALVARD_WINDOW="$APP/halvard" SIMLAN="$SIMLAN" LAN_CONFIG="$MIXED_LAN" TIMINGS="$TIMINGS" \
    SYSTEM_TMP="$SYSTEM_TMP" REBOOT_MACS="$REBOOT_MACS" WEBSERVER_STARTS="$WEBSERVER_STARTS" \
    bash "$HALVARD_SOURCE/scripts/atspi-session.sh" /usr/bin/python3 \
    "$HALVARD_SOURCE/tests/system/atspi_window.py"
driver=$?
if [ "$driver" -eq 77 ]; then
    exit 77
fi
check "the window was driven through every step" test "$driver" -eq 0
grep -v 'QCssParser' "$SYSTEM_TMP/window.log" 2>/dev/null | tail -n 15 | sed 's/^/window: /'

# What the simulator rebooted, from its log of answered requests.
sleep 0.3
rebooted="$(grep -o '02:77:[0-9A-F:]* [0-9.]* RebootSystem -> Result 0' "$SIMLAN_STATE_DIR/apsim.log" \
    | cut -d' ' -f1 | sort -u | tr '\n' ' ')"
echo "the simulator rebooted: $rebooted"
check "the simulator rebooted exactly the checked APs" \
    test "$rebooted" = "$(tr ' ' '\n' <<<"$REBOOT_MACS" | sort -u | tr '\n' ' ')"
check "every request had the exact wire form" no_rejected_requests
finish
