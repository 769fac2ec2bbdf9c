#!/usr/bin/env bash
# Installs a Debian package of the tool into a throw-away Debian 12 root made with mmdebstrap from
# this machine's Debian mirror, then, inside it, runs what a new user would: the command-line front
# end's help and paths, and the window offscreen for a few seconds (when the package has one).
#   verify-deb.sh PACKAGE.deb [ROOT_DIR]   (root, needs mmdebstrap; ROOT_DIR is kept for a look)
set -euo pipefail
deb="$(realpath "$1")"
root="${2:-$(mktemp -d /var/tmp/halvard-deb12.XXXXXX)}"
[ "$(id -u)" -eq 0 ] || { echo "verify-deb: run as root (mmdebstrap, chroot)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "verify-deb: mmdebstrap is missing" >&2; exit 1; }
mirror="$(awk '/^URIs:/ && $2 ~ /debian\/?$/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
mirror="${mirror:-$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)}"
mirror="${mirror:-http://deb.debian.org/debian}"
rm -rf "$root"
echo "verify-deb: Debian 12 from $mirror into $root"

# Everything runs as the hooks of mmdebstrap, which mounts /proc, /sys and /dev for them.
mmdebstrap --variant=apt --include=ca-certificates,passwd,procps,iproute2 \
    --customize-hook="copy-in $deb /tmp" \
    --customize-hook='chroot "$1" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/*.deb"' \
    --customize-hook='chroot "$1" useradd --create-home --shell /bin/sh operator1' \
    --customize-hook='echo "--- halvard-cli --help (as operator1)"; chroot "$1" runuser -u operator1 -- halvard-cli --help' \
    --customize-hook='echo "--- halvard-cli paths (as operator1, from its home)"; chroot "$1" runuser -u operator1 -- sh -c "cd && halvard-cli paths"; echo "exit status $?"' \
    --customize-hook='echo "--- halvard-cli scan (as operator1, in a network namespace without an adapter)"; unshare --net chroot "$1" runuser -u operator1 -- halvard-cli scan; echo "exit status $?"' \
    --customize-hook='if chroot "$1" test -x /usr/bin/halvard; then echo "--- halvard offscreen for 8 s (as operator1)"; chroot "$1" runuser -u operator1 -- sh -c "cd && QT_QPA_PLATFORM=offscreen timeout -s INT 8 halvard; echo exit status \$?"; fi' \
    --customize-hook='echo "--- installed files"; chroot "$1" dpkg -L halvard | grep -v node_modules/ | head -n 60' \
    bookworm "$root" "$mirror"
echo "verify-deb: done; the root stays in $root"
