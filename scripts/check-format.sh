#!/usr/bin/env bash
# Fails when a tracked C++ file (*.h, *.cpp) differs from what clang-format makes of it with the
# repository's .clang-format; lists the files. Fix with: clang-format -i FILE...
# Fails too when the window (ui/) or the command line (tools/halvard-cli) writes a request member
# of the management protocol or the AC service as a string literal: they hand typed requests to
# the core, and only protocol/ and services/ know the members.
# Fails as well when a file of ui/ includes a header of firmware/ or services/.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
    echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi
unformatted=()
while IFS= read -r -d '' file; do
    "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.h' '*.cpp')
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: not formatted with .clang-format:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi

# The names: every literal of the action and envelope names and of the request builders.
member_sources=(protocol/actionnames.h protocol/settingschange.cpp protocol/operationrequests.cpp
                services/acregistration.cpp)
names=$(grep -ohE '(QLatin1String( [A-Za-z0-9_]+)?|visit)\("[A-Za-z0-9_]+"' "${member_sources[@]}" \
        | sed -E 's/.*\("//; s/"$//' | sort -u | paste -sd'|' -)
if [ -z "$names" ]; then
    echo "check-format: no request member names found in ${member_sources[*]}" >&2
    exit 1
fi
# A user text that happens to read like a member (tr("Gateway")) is not a member.
if literals=$(git grep -nP "(?<!tr\()(?<!NOOP\()\"($names)\"" -- 'ui/*.cpp' 'ui/*.h' \
        'tools/halvard-cli/*.cpp' 'tools/halvard-cli/*.h'); then
    echo "check-format: request members written above the protocol (hand a typed request over):" >&2
    printf '  %s\n' "$literals" >&2
    exit 1
fi

# The window's layer reaches the engine through core/ only.
layering=$(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](firmware|services)/' \
    -- 'ui/*.h' 'ui/*.cpp' || true)
if [ -n "$layering" ]; then
    echo "check-format: ui/ includes firmware/ or services/ (core/ hands on what the window needs):" >&2
    printf '%s\n' "$layering" | sed 's/^/  /' >&2
    exit 1
fi
echo "check-format: every tracked C++ file is formatted; no request member above the protocol"
