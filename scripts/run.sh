#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x scripts/simlan.sh ] && [ -x build/bin/halvard-cli ]; then
    # No window yet: bring the simulated LAN up and scan it from the operator's namespace.
    scripts/simlan.sh up
    exec scripts/simlan.sh exec-pc build/bin/halvard-cli scan "$@"
fi
echo "Halvard has no window and no command-line front end yet: the libraries are built in build/;"
echo "run 'bash scripts/test.sh' to see what they do."
