#!/usr/bin/env bash
# Renders the window's scenes to docs/screenshots/ in English and Chinese under a private Xvfb.
#     bash scripts/screenshots.sh [SCENE...]
# As root the scenes run on the operator's side of the simulated LAN (scripts/simlan.sh, brought up
# and down here under the shared test lock), so that the window scenes scan real simulated APs.
# HALVARD_SHOTS_DISPLAY picks the X display (default :91), HALVARD_BUILD_DIR the build folder
# (default build/), HALVARD_SHOTS_LANGUAGES the languages (default "en zh_CN").
# Scenes made at a scale factor of their own (window_scaled, at 1.5) render at it by themselves;
# HALVARD_SHOTS_SCALE=1.5 renders the scenes given at that factor, as NAME_x1.5_LANG.png, to judge
# any of them on a scaled screen.
set -euo pipefail
cd "$(dirname "$0")/.."
display=${HALVARD_SHOTS_DISPLAY:-:91}
build=${HALVARD_BUILD_DIR:-build}
languages=${HALVARD_SHOTS_LANGUAGES:-en zh_CN}
scale=()
if [ -n "${HALVARD_SHOTS_SCALE:-}" ]; then scale=(--scale "$HALVARD_SHOTS_SCALE"); fi
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is missing (bash scripts/setup.sh)" >&2; exit 1; }
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The Chinese pictures need the built catalogues, the window its pictures beside the program.
cmake --build "$build" --target uishots apsim halvard_translations halvard_resource_files -j2 >/dev/null

socket=/tmp/.X11-unix/X${display#:}
if [ -e "$socket" ]; then
    echo "screenshots: display $display is already in use; set HALVARD_SHOTS_DISPLAY" >&2
    exit 1
fi
# Room for the window at 1.5 times its size; 96 dpi, so that the other scenes stay at factor 1
# (Xvfb's own 100 dpi would scale them by 1.04).
Xvfb "$display" -screen 0 1920x1200x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -e "$socket" ] && break
    sleep 0.1
done
[ -e "$socket" ] || { echo "screenshots: Xvfb did not start on $display" >&2; exit 1; }

mkdir -p docs/screenshots
render() {
    local prefix=()
    if [ "$(id -u)" -eq 0 ]; then
        scripts/simlan.sh up >/dev/null
        # The namespace reaches the X server through its socket file.
        prefix=(scripts/simlan.sh exec-pc env XDG_RUNTIME_DIR=/tmp/runtime-root)
    else
        echo "screenshots: not root, so no simulated LAN: the window scenes see this machine's network" >&2
    fi
    local status=0
    for lang in $languages; do
        "${prefix[@]}" env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bin/uishots" \
            --lang "$lang" --out "$PWD/docs/screenshots" "${scale[@]}" "$@" || status=1
    done
    if [ "$(id -u)" -eq 0 ]; then
        scripts/simlan.sh down >/dev/null
    fi
    return $status
}
if [ "$(id -u)" -eq 0 ]; then
    # The simulated LAN and the management ports are shared with the test suites.
    exec 9>/tmp/halvard-test.lock
    flock 9
fi
render "$@"
