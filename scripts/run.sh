#!/usr/bin/env bash
# Installs what is missing, builds, brings the simulated LAN up and starts the window on the
# operator's PC of that LAN. Without a display it scans the LAN with the command-line front end
# instead. Extra arguments go to that scan (for example --json or --csv).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ "$(id -u)" -ne 0 ]; then
    echo "run: the simulated LAN needs root (network namespaces); run this as root." >&2
    exit 1
fi
scripts/simlan.sh up

# The window reaches the X server from inside the PC namespace only through the socket file of a
# local display (DISPLAY=:N); a TCP display (ssh -X) is out of the namespace's reach.
display_socket() {
    case "${DISPLAY:-}" in
    :[0-9]*) echo "/tmp/.X11-unix/X$(sed 's/^:\([0-9]*\).*/\1/' <<<"$DISPLAY")" ;;
    *) echo "" ;;
    esac
}

# As root under sudo the user's X authority stays behind: take the user's file, or let the user's X
# server admit root.
hand_over_x_authority() {
    [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ] && return 0
    if [ -n "${SUDO_USER:-}" ]; then
        local home
        home="$(getent passwd "$SUDO_USER" | cut -d: -f6)"
        if [ -r "$home/.Xauthority" ]; then
            export XAUTHORITY="$home/.Xauthority"
            return 0
        fi
        sudo -u "$SUDO_USER" env DISPLAY="$DISPLAY" xhost +SI:localuser:root >/dev/null 2>&1 || true
    fi
}

socket="$(display_socket)"
if [ -n "$socket" ] && [ -S "$socket" ]; then
    hand_over_x_authority
    if xset -display "$DISPLAY" q >/dev/null 2>&1; then
        echo "run: starting the window on $DISPLAY; press Scan (or F5) to find the simulated APs."
        scripts/simlan.sh exec-pc env DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
            "$PWD/build/bin/halvard" || true
        echo "run: the window has closed; the simulated LAN stays up (scripts/simlan.sh down)."
        exit 0
    fi
    echo "run: the X server on $DISPLAY refuses root; allow it (xhost +SI:localuser:root as your" \
        "user) or set XAUTHORITY." >&2
fi

echo "run: no local display (DISPLAY=${DISPLAY:-unset}), so the window cannot open." \
    "Scanning the simulated LAN with the command-line front end instead."
scripts/simlan.sh exec-pc build/bin/halvard-cli scan "$@"
cat <<'TXT'

The simulated LAN stays up. Try, for example:
  scripts/simlan.sh exec-pc build/bin/halvard-cli reboot 02:77:00:01:00:24
  scripts/simlan.sh exec-pc build/bin/halvard-cli set 02:77:00:01:00:25 APName=west Ssid2g=guest
  scripts/simlan.sh exec-pc build/bin/halvard-cli telnet query 10.77.1.22
  scripts/simlan.sh exec-pc build/bin/halvard-cli help
Take it down with: scripts/simlan.sh down
TXT
