#!/usr/bin/env bash
# Installs what is missing, builds (warnings as errors), and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Warnings are errors here: the code stays at zero warnings.
scripts/build.sh -DHALVARD_WERROR=ON
cd "${HALVARD_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" ${HALVARD_CTEST_ARGS:-}
