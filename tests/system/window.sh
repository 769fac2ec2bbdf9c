#!/usr/bin/env bash
# The window's commands end to end: the real main window on the operator's PC of the simulated LAN
# (offscreen), driven as an operator would, against the simulated APs. Checks what the window told
# the operator and what each simulated AP did.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

window scan \
    query=twin \
    query=10.77.1.2 \
    query=02:77:00:09 \
    reboot=02:77:00:01:00:25 \
    ssid=02:77:00:01:00:24/window-2g \
    led=02:77:00:01:00:24/2 \
    ledall=pushButton_extinguish \
    ac=02:77:00:01:00:24/10.77.1.200 \
    schedule=02:77:00:01:00:24+02:77:00:01:00:22/12
check "every step ended with its outcome shown" test "$WINDOW_RC" -eq 0
check "the scan filled the table" said "rows: "
# query_walk TEXT: what the query widget counted and which AP the window showed after typing,
# after each Next and after each Last. The press past the last match switches the button off and
# leaves the window where it was.
query_walk() { step_output "query=$1" | grep '^query ' | tr '\n' ' '; }
check "query by name: both twins, Next and Last step between them" \
    test "$(query_walk twin)" = "query status: A total of find: 2 AP query shows: 02:77:00:01:00:30 \
query next: 02:77:00:01:00:31 query next: 02:77:00:01:00:31 query last: 02:77:00:01:00:30 \
query last: 02:77:00:01:00:30 "
check "query by address: the five APs of 10.77.1.2x in MAC order, there and back" \
    test "$(query_walk 10.77.1.2)" = "query status: A total of find: 5 AP query shows: 02:77:00:01:00:21 \
query next: 02:77:00:01:00:22 query next: 02:77:00:01:00:23 query next: 02:77:00:01:00:24 \
query next: 02:77:00:01:00:25 query next: 02:77:00:01:00:25 query last: 02:77:00:01:00:24 \
query last: 02:77:00:01:00:23 query last: 02:77:00:01:00:22 query last: 02:77:00:01:00:21 \
query last: 02:77:00:01:00:21 "
check "query by MAC: the two APs behind the relay" \
    test "$(query_walk 02:77:00:09)" = "query status: A total of find: 2 AP query shows: 02:77:00:09:00:11 \
query next: 02:77:00:09:00:12 query next: 02:77:00:09:00:12 query last: 02:77:00:09:00:11 \
query last: 02:77:00:09:00:11 "
check "reboot: the batch tally" said "message: Batch reboot: 1 of 1 APs succeeded."
# The tally alone: no early "Apply Success!" before any AP answered, no per-AP message.
check "reboot: nothing but the tally after sending" \
    test "$(step_output reboot= | grep -c 'message: Apply Success!')" -eq 0
check "quick setting: the AP took the SSID" test "$(ap_state 02:77:00:01:00:24 .record.Ssid2g)" = window-2g
check "row LED: the AP confirmed" said_after led= "message: Apply Success!"
check "LED of all APs: off on an AP never addressed alone" \
    test "$(ap_state 02:77:00:01:00:23 .ledState)" = 3
check "LED of all APs: off on the twinkling one too" test "$(ap_state 02:77:00:01:00:24 .ledState)" = 3
check "AC: the overlay was shown and ended" said "overlay shown: yes"
check "AC: the AP's CGI stored the host" test "$(ap_state 02:77:00:01:00:24 .acRegistration.host)" = 10.77.1.200
check "schedule: the tally names the AP left out" \
    said_after schedule= "message: Batch quick setting: 1 of 1 APs succeeded. | not sent (busy or not in normal condition): 1"
check "schedule: every 12 hours on the answering AP" \
    test "$(ap_state 02:77:00:01:00:24 .rebootSchedule.recHour)" = 12
check "schedule: an AP offered an update is left alone" \
    test "$(ap_state 02:77:00:01:00:22 .rebootSchedule.mode)" = null

# A scan leaves no live panel behind: an AP shown before the scan, then after it a password typed
# into the panel and Apply, Register and Modify pressed. No AP may receive any request for it.
actions_received() { sleep 0.3; jq '[.aps[].actionsReceived] | add' "$SIMLAN_STATE_DIR/apsim-state.json"; }
received_before=$(actions_received)
window scan show=02:77:00:01:00:24 scan typeapply=vodez
check "panel after a scan: every step ended" test "$WINDOW_RC" -eq 0
check "panel after a scan: disabled" said_after typeapply= "panel enabled: no"
check "panel after a scan: no AP received any request" test "$(actions_received)" = "$received_before"
check "panel after a scan: the AP shown before kept its name and SSID" \
    test "$(ap_state 02:77:00:01:00:24 '.record.APName + "/" + .record.Ssid2g')" = relay-east/window-2g
check "panel after a scan: no message, no question" test "$(step_output typeapply= | grep -c '^message: ')" -eq 0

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

# A third session with the firmware web server the window starts: a batch quick setting, a
# firmware file uploaded through the window and then offered, a single upgrade with the row's own
# button and a group upgrade of APs that cannot answer it.
if [ -d "$APP/webserver/node_modules" ]; then
    upload="$SYSTEM_TMP/HV_HVO300_sim_x_x_x_x_V1.0.210_x_x.web"
    head -c $((256 * 1024)) /dev/urandom >"$upload"
    upload_md5=$(md5sum "$upload" | cut -d' ' -f1)
    c220_file=$(add_firmware HVC220 130 256)
    c120_file=$(add_firmware HVC120 100 256)
    WINDOW_ENV=HALVARD_WINDOW_WEBSERVER=1 window scan \
        batchset=02:77:00:01:00:24+02:77:00:01:00:25+02:77:00:01:00:23/window-batch/11 \
        offered=02:77:00:01:00:25 \
        upload="$upload" \
        scan \
        offered=02:77:00:01:00:25 \
        update=02:77:00:01:00:25 \
        upgradeall=02:77:00:01:00:21+02:77:00:01:00:22+02:77:00:01:00:23
    check "third session: every step ended" test "$WINDOW_RC" -eq 0
    check "batch setting: the tally, the AP not in normal condition named" \
        said_after batchset= "message: Batch quick setting: 2 of 2 APs succeeded. | not sent (busy or not in normal condition): 1"
    for mac in 02:77:00:01:00:24 02:77:00:01:00:25; do
        check "batch setting: $mac holds the new SSID and channel" \
            test "$(ap_state $mac '.record.Ssid2g + "/" + .record.Channel2g')" = window-batch/11
    done
    check "batch setting: the AP left out kept its SSID" \
        test "$(ap_state 02:77:00:01:00:23 .record.Ssid2g)" = halvard-2g
    check "upload: Ctrl+O opened the file dialog for firmware files" \
        said_after upload= "file dialog: Upload File, filter *.web"
    check "upload: the window reported it" said_after upload= "message: The file upload Success!"
    check "upload: the library holds the file intact" \
        test "$(cat "$APP"/webserver/routes/build_firmwares/HV_HVO300_*.web | md5sum | cut -d' ' -f1)" = "$upload_md5"
    check "upload: the relaying AP was not offered an update before" \
        test "$(grep '^offered ' <<<"$WINDOW_OUT" | head -n 1)" = "offered 02:77:00:01:00:25: no"
    check "upload: after a rescan the uploaded file is offered to it" \
        test "$(grep '^offered ' <<<"$WINDOW_OUT" | tail -n 1)" = "offered 02:77:00:01:00:25: yes"
    check "single upgrade: the row's button asked first" \
        said_after update= "message: Are you sure this device to update firmware?"
    check "single upgrade: the AP's answer shown" said_after update= "message: Apply Success!"
    check "single upgrade: the AP downloaded the uploaded file intact" \
        test "$(ap_state 02:77:00:01:00:25 '.lastDownloadMd5 + "/" + .record.Svn')" = "$upload_md5/210"
    check "group upgrade: the tally, APs that cannot answer accounted for" \
        said_after upgradeall= "message: Batch upgrade: 0 of 1 APs succeeded. | timeout: 1 | sent (no answer awaited): 2"
    downloaded() { # MAC FILE
        test "$(ap_state "$1" .upgradesDone)" -ge 1 \
            && test "$(ap_state "$1" .lastDownloadMd5)" = "$(firmware_md5 "$2")"
    }
    check "group upgrade: a kind 23 AP downloaded its file intact" downloaded 02:77:00:01:00:22 "$c220_file"
    check "group upgrade: the other kind 23 AP too" downloaded 02:77:00:01:00:23 "$c220_file"
    check "group upgrade: the version 1 AP downloaded its file" downloaded 02:77:00:01:00:21 "$c120_file"
else
    echo "note: no node_modules in the web server copy; the window's upgrades were not run"
fi
check "every request had the exact wire form" no_rejected_requests
finish
