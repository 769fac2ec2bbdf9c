#!/usr/bin/env bash
# Builds the Debian package into build-deb/ (or $HALVARD_DEB_BUILD_DIR): the programs under
# /usr/lib/halvard with links in /usr/bin, the firmware library in /var/lib/halvard/firmwares, the
# single-instance lock in /var/lib/halvard.
# Extra arguments go to cmake. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${HALVARD_DEB_BUILD_DIR:-build-deb}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVARD_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DHALVARD_FIRMWARE_STORE=/var/lib/halvard/firmwares \
    -DHALVARD_STATE_DIR=/var/lib/halvard "$@" >/dev/null
cmake --build "$build" -j "${HALVARD_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB >/dev/null)
ls -1t "$build"/halvard_*.deb | head -n1
