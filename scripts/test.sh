#!/usr/bin/env bash
# Installs what is missing, builds (warnings as errors), and runs the whole test suite; then the
# same suite once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/). HALVARD_SANITIZE_SUITE=0 leaves the second round out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Warnings are errors here: the code stays at zero warnings.
scripts/build.sh -DHALVARD_WERROR=ON
(cd "${HALVARD_BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" ${HALVARD_CTEST_ARGS:-})
if [ "${HALVARD_SANITIZE_SUITE:-1}" != 0 ]; then
    HALVARD_BUILD_DIR=build-asan scripts/build.sh -DHALVARD_WERROR=ON -DHALVARD_SANITIZE=ON
    (cd build-asan && ctest --output-on-failure -j "$(nproc)" ${HALVARD_CTEST_ARGS:-})
fi
