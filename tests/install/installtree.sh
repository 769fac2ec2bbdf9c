#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed programs through their links
# in <prefix>/bin from an unrelated working directory: each must find the web server, the product
# profile and the translations that the installation put beside it.
#   installtree.sh BUILD_DIR EXPECT...   (EXPECT: labels of `halvard-cli paths` that must be found)
set -uo pipefail
build="$1"
shift
prefix="$(mktemp -d /tmp/halvard-install.XXXXXX)"
elsewhere="$(mktemp -d /tmp/halvard-cwd.XXXXXX)"
home="$(mktemp -d /tmp/halvard-home.XXXXXX)"
trap 'rm -rf "$prefix" "$elsewhere" "$home"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

cli="$prefix/bin/halvard-cli"
[ -L "$cli" ] || fail "no link $cli"
[ -x "$cli" ] || { fail "$cli does not run"; exit 1; }

cd "$elsewhere"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"

# The installed tree, not the build tree, is what the programs see.
paths="$(LC_ALL=C.UTF-8 LANG=C.UTF-8 "$cli" paths)"
echo "$paths"
for label in "$@"; do
    line="$(grep -m1 "^$label:" <<<"$paths")"
    [ -n "$line" ] || { fail "no '$label' in the paths report"; continue; }
    case "$line" in
        *"(MISSING)"*) fail "$line" ;;
        *"$prefix/"*|*/usr/bin/*) ;;
        *) fail "'$label' is not under the prefix: $line" ;;
    esac
done
grep -q "^Program folder: *$(realpath "$prefix")/lib/halvard$" <<<"$paths" \
    || fail "the CLI does not run from $prefix/lib/halvard"
[ -d "$prefix/lib/halvard/webserver/node_modules/express" ] || fail "webserver/ without its node_modules"

# The user's language comes from the translations installed beside the program.
german="$(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$cli" explode 2>&1)"
[ "$german" = "Unbekannter Befehl: explode" ] || fail "German text expected, got: $german"
english="$(LC_ALL=C.UTF-8 LANG=C.UTF-8 "$cli" explode 2>&1)"
[ "$english" = "Unknown command: explode" ] || fail "English text expected, got: $english"

# The window, offscreen for a few seconds under strace: it must open the installed profile and the
# German translation, and start the installed web server.
if [ -x "$prefix/lib/halvard/halvard" ]; then
    [ -L "$prefix/bin/halvard" ] || fail "no link $prefix/bin/halvard"
    [ -f "$prefix/share/applications/halvard.desktop" ] || fail "no desktop entry"
    [ -f "$prefix/share/icons/hicolor/48x48/apps/halvard.png" ] || fail "no 48x48 icon"
    app="$(realpath "$prefix")/lib/halvard"
    trace="$home/window.trace"
    LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen \
        strace -f -qq -e trace=openat,chdir -o "$trace" "$prefix/bin/halvard" >"$home/window.log" 2>&1 &
    tracer=$!
    sleep 6
    window="$(pgrep -P "$tracer" | head -n1)"
    [ -n "$window" ] && kill "$window" 2>/dev/null
    # The web server outlives a killed window: end the ones started from this installation (strace
    # follows them and would wait for them).
    sleep 0.5
    for pid in $(pgrep -f "$app/webserver/"); do kill "$pid" 2>/dev/null; done
    wait "$tracer" 2>/dev/null
    grep -q "openat(.*\"$app/resource/info.ini\", O_RDONLY.* = [0-9]" "$trace" \
        || fail "the window did not open $app/resource/info.ini"
    grep -q "openat(.*\"$app/translations/[A-Za-z]*_de.qm\", O_RDONLY.* = [0-9]" "$trace" \
        || fail "the window did not open a German translation in $app/translations"
    grep -q "chdir(\"$app/webserver\") = 0" "$trace" \
        || fail "the window did not start the web server in $app/webserver"
    if [ "$failures" -ne 0 ]; then
        echo "--- window output"; cat "$home/window.log"
        echo "--- files the window opened under the prefix"; grep -F "$app" "$trace" | grep -v node_modules | head -n 40
    fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "installed tree works from $elsewhere"
