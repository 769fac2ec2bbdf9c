#!/usr/bin/env bash
# The firmware web server's node process killed in the middle of a download: forever brings it back,
# the interrupted download fails (it is not passed off as complete), and the tool's next upgrade
# downloads its file intact. The server left running here stands for one a killed run of the tool
# left behind: the CLI ends it, serves with its own, and leaves no process of the tool behind.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan
c220_file=$(add_firmware HVC220 120 512)
big_file=$(add_firmware HVZ900 1 98304) # 96 MiB, read slowly below

# The server as the tool starts it (forever, its identifier, its environment), in the PC namespace.
WEB="$APP/webserver"
forever_cmd() {
    "$SIMLAN" exec-pc env -C "$WEB" NODE_ENV=production FOREVER_ROOT="$WEB/.forever" \
        node node_modules/forever/bin/forever "$@" >>"$SYSTEM_TMP/forever.log" 2>&1
}
server_pid() { # the process listening on port 9001 in the PC namespace
    "$SIMLAN" exec-pc ss -Hltnp 'sport = :9001' | sed -n 's/.*pid=\([0-9]*\).*/\1/p' | head -1
}
serving() { [ -n "$(server_pid)" ]; }

forever_cmd start -a --uid 563E300F46326DA0E9EE3ABFEBA72EC1 --minUptime 1000 --spinSleepTime 2000 bin/www
check "the web server runs under forever" wait_for 20 serving
first=$(server_pid)
# A script that dies within its first second (minUptime) is restarted only after a pause: kill a
# server that has been running, as one that fails mid-download has.
up_two_seconds() { [ "$(ps -o etimes= -p "$first" | tr -d ' ')" -ge 2 ]; }
wait_for 10 up_two_seconds

partial="$SYSTEM_TMP/partial"
"$SIMLAN" exec-pc curl -s --limit-rate 4M -o "$partial" -w '%{http_code}' \
    "http://127.0.0.1:9001/firmwares/self/$big_file" >"$SYSTEM_TMP/curl.out" 2>&1 &
curl_pid=$!
started() { [ "$(stat -c %s "$partial" 2>/dev/null || echo 0)" -gt $((1 << 20)) ]; }
check "a slow download is under way" wait_for 20 started
kill -9 "$first"
wait "$curl_pid"
curl_rc=$?
echo "download ended with curl status $curl_rc after $(stat -c %s "$partial") bytes"
check "the interrupted download reports failure" test "$curl_rc" -ne 0
check "the interrupted download is incomplete" test "$(stat -c %s "$partial")" -lt $((98304 * 1024))

restarted() { local pid; pid=$(server_pid); [ -n "$pid" ] && [ "$pid" != "$first" ]; }
check "forever started a new server process" wait_for 15 restarted
check "the new server serves the file whole" test "$("$SIMLAN" exec-pc curl -s \
    "http://127.0.0.1:9001/firmwares/self/$c220_file" | md5sum | cut -d' ' -f1)" = "$(firmware_md5 "$c220_file")"

left_behind=$(server_pid)
cli upgrade 02:77:00:01:00:23
check "the next upgrade succeeds" grep -q 'upgrade  success$' <<<"$(line_of 02:77:00:01:00:23)"
check "the server left behind was not taken for another program" \
    bash -c '! grep -q "another program" "$1"' _ "$SYSTEM_TMP/cli.err"
of_the_tool() { # processes working in the tool's web application: forever's monitors, its servers
    local dir p
    dir=$(readlink -f "$WEB")
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/cwd" 2>/dev/null)" = "$dir" ] && echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline")"
    done
}
echo "processes of the tool after the CLI ended:"; of_the_tool
# An ended server whose parent is gone stays a zombie until init reaps it, which may take a while
# on a busy machine: it counts as ended.
running() { [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }
check "the CLI ended the server left behind" bash -c "$(declare -f running)"'; ! running "$1"' _ "$left_behind"
check "no forever monitor or server of the tool is left" test -z "$(of_the_tool)"
downloaded() { # MAC FILE
    test "$(ap_state "$1" .upgradesDone)" -ge 1 && test "$(ap_state "$1" .lastDownloadMd5)" = "$(firmware_md5 "$2")"
}
check "the AP downloaded its file intact" downloaded 02:77:00:01:00:23 "$c220_file"
forever_cmd stop 563E300F46326DA0E9EE3ABFEBA72EC1 || true
finish
