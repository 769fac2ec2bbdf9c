#!/usr/bin/env bash
# Installs what is missing, builds, brings the simulated LAN up and scans it with the command-line
# front end from the operator's PC. Extra arguments go to the scan (for example --json or --csv).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ "$(id -u)" -ne 0 ]; then
    echo "run: the simulated LAN needs root (network namespaces); run this as root." >&2
    exit 1
fi
scripts/simlan.sh up
scripts/simlan.sh exec-pc build/bin/halvard-cli scan "$@"
cat <<'TXT'

The simulated LAN stays up. Try, for example:
  scripts/simlan.sh exec-pc build/bin/halvard-cli reboot 02:77:00:01:00:24
  scripts/simlan.sh exec-pc build/bin/halvard-cli set 02:77:00:01:00:25 APName=west Ssid2g=guest
  scripts/simlan.sh exec-pc build/bin/halvard-cli telnet query 10.77.1.22
  scripts/simlan.sh exec-pc build/bin/halvard-cli help
Take it down with: scripts/simlan.sh down
TXT
