#!/usr/bin/env bash
# Installs every Debian package the project needs (as root) and the web server's npm packages.
# Cheap when everything is already there, so every entry script calls it.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config clang-format qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
    libmosquitto-dev mosquitto libbenchmark-dev iproute2 nftables procps curl jq xvfb
    fonts-noto-cjk fonts-dejavu-core imagemagick xdotool x11-xserver-utils
    libqt5sql5-sqlite at-spi2-core dbus python3-gi gir1.2-atspi-2.0 x11-utils
    strace libssl-dev openssl)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing Debian packages: ${missing[*]}; run this as root to install them." >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The broker is started by the tests themselves; the packaged service must not hold port 1883.
if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet mosquitto 2>/dev/null; then
    systemctl stop mosquitto || true
fi

if [ -f webserver/package-lock.json ]; then
    (cd webserver && npm ci --no-audit --no-fund --loglevel=error)
fi
