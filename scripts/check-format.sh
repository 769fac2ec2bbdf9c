#!/usr/bin/env bash
# Fails when a tracked C++ file (*.h, *.cpp) differs from what clang-format makes of it with the
# repository's .clang-format; lists the files. Fix with: clang-format -i FILE...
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
echo "check-format: every tracked C++ file is formatted"
