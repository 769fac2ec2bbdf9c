#!/usr/bin/env bash
# Renders the window's scenes to docs/screenshots/ in English and Chinese under a private Xvfb.
#     bash scripts/screenshots.sh [SCENE...]
# HALVARD_SHOTS_DISPLAY picks the X display (default :91), HALVARD_BUILD_DIR the build folder
# (default build/), HALVARD_SHOTS_LANGUAGES the languages (default "en zh_CN").
set -euo pipefail
cd "$(dirname "$0")/.."
display=${HALVARD_SHOTS_DISPLAY:-:91}
build=${HALVARD_BUILD_DIR:-build}
languages=${HALVARD_SHOTS_LANGUAGES:-en zh_CN}

command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is missing (bash scripts/setup.sh)" >&2; exit 1; }
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target uishots -j2 >/dev/null

socket=/tmp/.X11-unix/X${display#:}
if [ -e "$socket" ]; then
    echo "screenshots: display $display is already in use; set HALVARD_SHOTS_DISPLAY" >&2
    exit 1
fi
Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -e "$socket" ] && break
    sleep 0.1
done
[ -e "$socket" ] || { echo "screenshots: Xvfb did not start on $display" >&2; exit 1; }

mkdir -p docs/screenshots
status=0
for lang in $languages; do
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/bin/uishots" --lang "$lang" \
        --out docs/screenshots "$@" || status=1
done
exit $status
