#!/usr/bin/env bash
# Runs a command inside a private desktop session that a screen reader could use: Xvfb, a session
# D-Bus on a file socket, and the accessibility bus announced on the X root window.
#
#     bash scripts/atspi-session.sh COMMAND [ARGS...]
#
# The command gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and the switches that make a
# Qt program export its widgets (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, QT_ACCESSIBILITY, xcb). Every
# socket is a file, so a program started in another network namespace reaches the same session.
# HALVARD_ATSPI_DISPLAY picks the X display (for example :97); without it Xvfb takes a free one.
# Exit status: the command's; 77 when the session cannot be set up for lack of a package.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-daemon xprop "$launcher"; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "SKIP: $tool is missing (bash scripts/setup.sh installs it)"
        exit 77
    }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || {
    echo "SKIP: python3-gi with gir1.2-atspi-2.0 is missing (bash scripts/setup.sh installs it)"
    exit 77
}

session="$(mktemp -d /tmp/halvard-atspi.XXXXXX)"
chmod 700 "$session"
pids=()

say() { echo "atspi-session: $*" >&2; }

teardown() {
    local i
    # Newest first: the launcher removes its root-window property while the X server still runs.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
        for _ in $(seq 30); do
            kill -0 "${pids[i]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$session"
}
trap teardown EXIT
trap 'exit 130' INT TERM

# -noreset: Xvfb would otherwise reset when its last client leaves, and a reset clears the
# root-window property that tells Qt where the accessibility bus is.
if [ -n "${HALVARD_ATSPI_DISPLAY:-}" ]; then
    display="$HALVARD_ATSPI_DISPLAY"
    Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp -noreset >"$session/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
else
    mkfifo "$session/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset \
        3>"$session/displayfd" >"$session/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 10 number <"$session/displayfd" || number=""
    display=":$number"
fi
if ! [ -e "/tmp/.X11-unix/X${display#:}" ]; then
    say "Xvfb did not start on ${display}"
    cat "$session/xvfb.log" >&2
    exit 1
fi
export DISPLAY="$display"

dbus-daemon --session --address="unix:path=$session/bus" --nofork --print-address \
    >"$session/dbus.address" 2>"$session/dbus.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$session/dbus.address" ] && break
    sleep 0.05
done
[ -S "$session/bus" ] || { say "the session bus did not start"; cat "$session/dbus.log" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session/bus"
# The launcher puts the accessibility bus's socket under XDG_RUNTIME_DIR.
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$launcher" --launch-immediately >"$session/launcher.log" 2>&1 &
pids+=($!)
address=""
for _ in $(seq 100); do
    address="$(xprop -root AT_SPI_BUS 2>/dev/null | sed -n 's/^AT_SPI_BUS(STRING) = "\(.*\)"$/\1/p')"
    [ -n "$address" ] && break
    sleep 0.1
done
if [ -z "$address" ]; then
    say "the accessibility bus was not announced on the root window of $DISPLAY"
    cat "$session/launcher.log" >&2
    exit 1
fi
say "display $DISPLAY, accessibility bus ${address%%,*}"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
"$@"
status=$?
exit $status
