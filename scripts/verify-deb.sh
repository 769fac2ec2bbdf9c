#!/usr/bin/env bash
# Installs a Debian package of the tool into a throw-away Debian 12 root made with mmdebstrap from
# this machine's Debian mirror and runs, inside it and as an ordinary user, what a new user would:
# the command-line front end's help and paths, a scan without a network, and the window offscreen
# for a few seconds. --scan-simlan takes such a root and scans the simulated LAN (scripts/simlan.sh,
# which must be up) with the packaged command-line front end from the operator's PC.
#   verify-deb.sh PACKAGE.deb [ROOT_DIR]   (as root; ROOT_DIR is kept for a look)
#   verify-deb.sh --scan-simlan ROOT_DIR
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "verify-deb: run as root (mmdebstrap, chroot)" >&2; exit 1; }
simlan=0
if [ "${1:-}" = --scan-simlan ]; then
    simlan=1
    root="$(realpath "$2")"
else
    deb="$(realpath "$1")"
    root="${2:-$(mktemp -d /var/tmp/halvard-deb12.XXXXXX)}"
fi

# The root is used as it stays: the kernel file systems mounted for the commands, and every
# process that runs in the root ended at the end.
mounted=()
mount_in_root() { mount "$@"; mounted+=("${@: -1}"); }
end_root_processes() {
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill "$pid" 2>/dev/null
    done
    return 0
}
cleanup() {
    end_root_processes
    sleep 0.5
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[$i]}" 2>/dev/null || true; done
}
use_root() {
    trap cleanup EXIT
    mount_in_root -t proc proc "$root/proc"
    mount_in_root --bind /dev "$root/dev"
    mount_in_root --bind /sys "$root/sys"
}

if [ "$simlan" -eq 1 ]; then
    use_root
    cli_in_pc() { ip netns exec hvpc chroot "$root" runuser -u operator1 -- env HOME=/home/operator1 halvard-cli "$@"; }
    echo "--- halvard-cli scan on the simulated LAN (as operator1, from the operator's PC)"
    cli_in_pc --quiet scan || echo "exit status $?"
    echo "--- halvard-cli reboot 02:77:00:01:00:24 02:77:00:01:00:25"
    cli_in_pc --quiet reboot 02:77:00:01:00:24 02:77:00:01:00:25 || echo "exit status $?"
    echo "--- halvard-cli history"
    cli_in_pc history || echo "exit status $?"
    exit 0
fi
command -v mmdebstrap >/dev/null || { echo "verify-deb: mmdebstrap is missing" >&2; exit 1; }
mirror="$(awk '/^URIs:/ && $2 ~ /debian\/?$/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
mirror="${mirror:-$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)}"
mirror="${mirror:-http://deb.debian.org/debian}"
rm -rf "$root"
echo "verify-deb: Debian 12 from $mirror into $root"

# Installing and the first commands run as hooks of mmdebstrap, which mounts /proc, /sys and /dev.
mmdebstrap --variant=apt --include=ca-certificates,passwd,procps,iproute2 \
    --customize-hook="copy-in $deb /tmp" \
    --customize-hook='chroot "$1" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/*.deb"' \
    --customize-hook='chroot "$1" useradd --create-home --shell /bin/sh operator1' \
    --customize-hook='echo "--- halvard-cli --help (as operator1)"; chroot "$1" runuser -u operator1 -- halvard-cli --help' \
    --customize-hook='echo "--- halvard-cli paths (as operator1, from its home)"; chroot "$1" runuser -u operator1 -- sh -c "cd && halvard-cli paths"; echo "exit status $?"' \
    --customize-hook='echo "--- halvard-cli scan (as operator1, in a network namespace without an adapter)"; unshare --net chroot "$1" runuser -u operator1 -- halvard-cli scan; echo "exit status $?"' \
    --customize-hook='echo "--- installed files"; chroot "$1" dpkg -L halvard | grep -v node_modules/ | head -n 60' \
    bookworm "$root" "$mirror"

use_root

# In a network of its own: the web server it starts must not meet anything of this machine.
echo "--- halvard (the window), offscreen for 8 s as operator1, in a network without an adapter"
unshare --net chroot "$root" runuser -u operator1 -- env HOME=/home/operator1 sh -c '
    cd && QT_QPA_PLATFORM=offscreen halvard >/tmp/window.log 2>&1 &
    window=$!
    sleep 8
    if kill -0 $window 2>/dev/null; then echo "window still running after 8 s"; else echo "window ended early"; fi
    ss -ltn | grep -q ":9001 " && echo "firmware web server listening on port 9001"
    ls -d ~/.local/share/*/Halvard/forever 2>/dev/null | sed "s/^/web server state in: /"
    kill $window
    cat /tmp/window.log' || true
end_root_processes

echo "verify-deb: done; the root stays in $root"
