# Shared steps of the system tests: a fresh simulated LAN, a private application directory with its
# own firmware library and web server copy, the command-line front end run as the operator's PC, and
# the simulator's own account of what each AP received.
set -uo pipefail

SIMLAN="$HALVARD_SOURCE/scripts/simlan.sh"
MIXED_LAN="$HALVARD_SOURCE/tools/apsim/examples/mixed-lan.json"
passed=0
failures=0

check() {
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

finish() {
    # A sanitizer build's simulator reports a memory error or undefined behaviour in its log and
    # stops; every later step would fail for a reason found only there.
    if [ -n "${SIMLAN_STATE_DIR:-}" ]; then
        check "the simulator ran without a sanitizer report" \
            bash -c "! grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:' '$SIMLAN_STATE_DIR/apsim.log'"
    fi
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}

require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: the simulated LAN needs root (network namespaces)"
        exit 77
    fi
    command -v jq >/dev/null || { echo "FAILED: jq is missing (scripts/setup.sh installs it)"; exit 1; }
}

teardown() {
    # The log first: taking the LAN down removes its state folder.
    if [ -n "${SYSTEM_TMP:-}" ]; then
        echo "--- simulator log (last lines) ---"
        tail -n 40 "$SIMLAN_STATE_DIR/apsim.log" 2>/dev/null || true
    fi
    "$SIMLAN" down >/dev/null 2>&1 || true
    [ -z "${SYSTEM_TMP:-}" ] || rm -rf "$SYSTEM_TMP"
}

# start_lan [config]: a LAN of our own, replacing whatever simulated LAN was left up.
start_lan() {
    SYSTEM_TMP="$(mktemp -d /tmp/halvard-system.XXXXXX)"
    export SIMLAN_STATE_DIR="$SYSTEM_TMP/simlan"
    APP="$SYSTEM_TMP/app"
    mkdir -p "$SIMLAN_STATE_DIR" "$APP/webserver"
    # The web server copy without firmware files or forever state of earlier runs.
    cp -a "$HALVARD_WEBSERVER/." "$APP/webserver/"
    rm -rf "$APP/webserver/.forever"
    find "$APP/webserver/routes/build_firmwares" -type f ! -name .gitkeep -delete
    trap teardown EXIT
    "$SIMLAN" down >/dev/null 2>&1 || true
    "$SIMLAN" up "${1:-$MIXED_LAN}" || { echo "FAILED: simlan up"; exit 1; }
}

# add_firmware MODEL SVN [KiB]: a Stable file of that model and revision in the library; prints its
# file name.
add_firmware() {
    local name="HV_$1_sim_x_x_x_x_V1.0.$2_x_x_Stable.web"
    head -c "$((${3:-256} * 1024))" /dev/urandom >"$APP/webserver/routes/build_firmwares/$name"
    echo "$name"
}

firmware_md5() {
    md5sum "$APP/webserver/routes/build_firmwares/$1" | cut -d' ' -f1
}

# The waits the front end runs with: shortened, well above the simulator's answer times (its jitter
# is at most 300 ms) and below its late AP's 7 s. TIMINGS= before a call runs the product's own.
TIMINGS="scanListenMs=2500,scanRelayMs=2000,apAnswerMs=2500,apUpgradeAnswerMs=4000,mqttAnswerMs=2000"

# cli ARGS...: the command-line front end on the operator's PC; output in $CLI_OUT, status in $CLI_RC.
cli() {
    # The user's files (settings, operation history) in the test's own folder.
    CLI_OUT="$("$SIMLAN" exec-pc env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= XDG_DATA_HOME="$SYSTEM_TMP/data" XDG_CONFIG_HOME="$SYSTEM_TMP/config" HALVARD_TEST_TIMINGS="$TIMINGS" "$HALVARD_CLI" --quiet --app-dir "$APP" "$@" 2>"$SYSTEM_TMP/cli.err")"
    CLI_RC=$?
    echo "\$ halvard-cli $*  (exit $CLI_RC)"
    echo "$CLI_OUT"
    sed 's/^/stderr: /' "$SYSTEM_TMP/cli.err"
}

# One line of the last output that starts with the MAC.
line_of() { grep "^$1 " <<<"$CLI_OUT" || true; }
# The CSV row of a MAC in the last output (a scan with --csv).
csv_row() { grep "^$1," <<<"$CLI_OUT" || true; }
csv_field() { csv_row "$1" | cut -d, -f"$2"; }

# ap_state MAC JQ-PATH: what the simulator holds for that AP. It writes its state file within 100 ms
# of a change, which can be just after the tool has its answer.
ap_state() {
    sleep 0.3
    jq -r --arg mac "$1" ".aps[] | select(.mac == \$mac) | $2" "$SIMLAN_STATE_DIR/apsim-state.json"
}

# history_outcome MAC KIND: the outcome the history recorded for the AP in the newest operation of
# that kind (history --json).
history_outcome() {
    cli history --json --mac "$1" --kind "$2" >/dev/null
    jq -r '.[0].outcome' <<<"$CLI_OUT"
}

# window_driver STEP...: the window driver on the operator's PC, in place of the shell it runs in
# (call it in a subshell: $(...) or &, whose pid is then the window's). WINDOW_ENV: more variables
# for it; WINDOW_TIMINGS: its waits past $TIMINGS.
window_driver() {
    exec "$SIMLAN" exec-pc env ${WINDOW_ENV:-} QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= \
        HALVARD_TEST_TIMINGS="$TIMINGS,${WINDOW_TIMINGS:-acWaitMs=6000}" "$WINDOW_DRIVER" "$APP" "$@"
}

# window STEP...: the driver run to its end; its output in $WINDOW_OUT, status in $WINDOW_RC.
window() {
    WINDOW_OUT="$(window_driver "$@" 2>"$SYSTEM_TMP/window.err")"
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

# history_state MAC KIND: "run state outcome" of the AP in the newest operation of that kind, as
# the command line's history lists it now.
history_state() {
    cli history --json --kind "$2" --mac "$1" >/dev/null
    jq -r '.[0] | "\(.run) \(.state) \(.outcome)"' <<<"$CLI_OUT" 2>/dev/null
}

# wait_in_flight PID TRIES EAST WEST LATE: true once the newest reboot has EAST's and WEST's answers
# in the history and LATE still awaited, polled every 0.25 s at most TRIES times; false if PID ends
# first or the time runs out.
wait_in_flight() {
    local pid=$1 tries=$2 east=$3 west=$4 late=$5
    for _ in $(seq 1 "$tries"); do
        if [ "$(history_state "$east" reboot)" = "running answered success" ] &&
            [ "$(history_state "$west" reboot)" = "running answered success" ] &&
            [ "$(history_state "$late" reboot)" = "running sent pending" ]; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}

# wait_for SECONDS COMMAND...: true as soon as the command succeeds, polled every 0.2 s; false
# once SECONDS have passed.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.2
    done
}

# The simulator logs every request that does not have the exact form on the wire.
no_rejected_requests() { ! grep -q 'rejected' "$SIMLAN_STATE_DIR/apsim.log"; }
