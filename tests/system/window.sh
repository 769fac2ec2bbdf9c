#!/usr/bin/env bash
# The window's commands end to end: the real main window on the operator's PC of the simulated LAN
# (offscreen), driven as an operator would, against the simulated APs. Checks what the window told
# the operator and what each simulated AP did.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

# window STEP...: the driver on the operator's PC; its output in $WINDOW_OUT, status in $WINDOW_RC.
window() {
    WINDOW_OUT="$("$SIMLAN" exec-pc env ${WINDOW_ENV:-} QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= \
        HALVARD_TEST_TIMINGS="$TIMINGS,acWaitMs=6000" "$WINDOW_DRIVER" "$APP" "$@" 2>"$SYSTEM_TMP/window.err")"
    WINDOW_RC=$?
    echo "\$ windowdriver $*  (exit $WINDOW_RC)"
    echo "$WINDOW_OUT"
    grep -v 'QCssParser' "$SYSTEM_TMP/window.err" | tail -n 20 | sed 's/^/stderr: /'
}
said() { grep -qF -- "$1" <<<"$WINDOW_OUT"; }
# said_after STEP TEXT: the window showed TEXT within the output of that step.
step_output() {
    awk -v step="step: $1" 'index($0, step) == 1 { on = 1; next } /^result: / { on = 0 } on' \
        <<<"$WINDOW_OUT"
}
said_after() { step_output "$1" | grep -qF -- "$2"; }

window scan \
    reboot=02:77:00:01:00:25 \
    ssid=02:77:00:01:00:24/window-2g \
    led=02:77:00:01:00:24/2 \
    ledall=pushButton_extinguish \
    ac=02:77:00:01:00:24/10.77.1.200 \
    schedule=02:77:00:01:00:24+02:77:00:01:00:22/12
check "every step ended with its outcome shown" test "$WINDOW_RC" -eq 0
check "the scan filled the table" said "rows: "
check "reboot: the batch tally" said "message: Batch reboot: 1 of 1 APs succeeded."
# The batch's own "Apply Success!" once; the AP's answer is not shown on its own.
check "reboot: per-AP results stayed hidden" \
    test "$(step_output reboot= | grep -c 'message: Apply Success!')" -eq 1
check "quick setting: the AP took the SSID" test "$(ap_state 02:77:00:01:00:24 .record.Ssid2g)" = window-2g
check "row LED: the AP confirmed" said_after led= "message: Apply Success!"
check "LED of all APs: off on an AP never addressed alone" \
    test "$(ap_state 02:77:00:01:00:23 .ledState)" = 3
check "LED of all APs: off on the twinkling one too" test "$(ap_state 02:77:00:01:00:24 .ledState)" = 3
check "AC: the overlay was shown and ended" said "overlay shown: yes"
check "AC: the AP's CGI stored the host" test "$(ap_state 02:77:00:01:00:24 .acRegistration.host)" = 10.77.1.200
check "schedule: every 12 hours on the answering AP" \
    test "$(ap_state 02:77:00:01:00:24 .rebootSchedule.recHour)" = 12
check "schedule: an AP offered an update is left alone" \
    test "$(ap_state 02:77:00:01:00:22 .rebootSchedule.mode)" = null

# A second session of the window: address, password and factory reset of one AP, telnet of another.
window scan \
    ip=02:77:00:01:00:24/10.77.1.22 \
    ip=02:77:00:01:00:24/10.77.1.124 \
    password=02:77:00:01:00:24/n3w-pass \
    reset=02:77:00:01:00:24 \
    telnet=10.77.1.22/pushButtonOpenTelnet \
    telnet=10.77.1.22/pushButtonQueryTelnet \
    telnet=10.77.1.22/pushButtonCloseTelnet
check "every step ended with its outcome shown" test "$WINDOW_RC" -eq 0
check "IP change: another AP's address is refused" \
    said_after ip=02:77:00:01:00:24/10.77.1.22 "message: The IP address already exists!"
check "IP change: a free address is taken" said_after ip=02:77:00:01:00:24/10.77.1.124 "message: Apply Success!"
check "IP change: the AP moved" test "$(ap_state 02:77:00:01:00:24 .record.Ipaddr)" = 10.77.1.124
check "password: the AP confirmed" said_after password= "message: Apply Success!"
check "reset with the new password succeeded" said_after reset= "message: Batch factory reset: 1 of 1 APs succeeded."
check "reset: the AP has its factory password again" \
    test "$(ap_state 02:77:00:01:00:24 .passwordIsFactory)" = true
check "telnet: opened by the window's dialog" \
    said_after telnet=10.77.1.22/pushButtonOpenTelnet "telnet: Successful operation!"
check "telnet: the query then says open" \
    said_after telnet=10.77.1.22/pushButtonQueryTelnet "telnet: Telnet Opened!"
check "telnet: closed again" \
    said_after telnet=10.77.1.22/pushButtonCloseTelnet "telnet: Successful operation!"
check "telnet: the AP's service is off" test "$(ap_state 02:77:00:01:00:22 .telnetEnabled)" = false

# A third session with the firmware web server the window starts: a group upgrade.
if [ -d "$APP/webserver/node_modules" ]; then
    c220_file=$(add_firmware HVC220 130 256)
    o300_file=$(add_firmware HVO300 210 256)
    WINDOW_ENV=HALVARD_WINDOW_WEBSERVER=1 window scan upgradeall=02:77:00:01:00:23+02:77:00:01:00:25
    check "group upgrade: every step ended" test "$WINDOW_RC" -eq 0
    check "group upgrade: the tally" said "message: Batch upgrade: 1 of 1 APs succeeded."
    downloaded() { # MAC FILE
        test "$(ap_state "$1" .upgradesDone)" -ge 1 \
            && test "$(ap_state "$1" .lastDownloadMd5)" = "$(firmware_md5 "$2")"
    }
    check "group upgrade: the kind 23 AP downloaded its file intact" downloaded 02:77:00:01:00:23 "$c220_file"
    check "group upgrade: the relaying AP downloaded its file intact" downloaded 02:77:00:01:00:25 "$o300_file"
else
    echo "note: no node_modules in the web server copy; the window's upgrade was not run"
fi
check "every request had the exact wire form" no_rejected_requests
finish
