#!/usr/bin/env bash
# Fuzzes the targets in fuzz/ with libFuzzer for a given time each and prints, per target, the inputs
# executed and the findings (crash, leak, time-out and slow-unit files). Builds them with clang into
# build-fuzz/ (or $HALVARD_FUZZ_BUILD_DIR). Needs clang and libclang-rt-14-dev.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
#
# Every target starts from its committed seeds (fuzz/corpus/<target>) and keeps what it learns in
# <build>/fuzz-corpus/<target>, so a second run goes on from there. Findings land in
# <build>/fuzz-findings/<target>/; replay one with <build>/bin/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
parallel=1
while getopts "t:j:h" opt; do
    case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

build=${HALVARD_FUZZ_BUILD_DIR:-build-fuzz}
all=$(sed -n 's/^ *halvard_add_fuzz_target(\([a-z0-9]*\) .*/\1/p' fuzz/CMakeLists.txt)
targets=${*:-$all}
for t in $targets; do
    grep -qx "$t" <<<"$all" || { echo "unknown fuzz target: $t (known: $(echo $all))" >&2; exit 2; }
done

command -v clang++ >/dev/null || { echo "clang++ not found: apt-get install clang libclang-rt-14-dev" >&2; exit 1; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHALVARD_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(for t in $targets; do echo "fuzz_$t"; done) >/dev/null

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1"

run_one() {
    local t=$1
    local work=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t log=$build/fuzz-logs/$t.log
    mkdir -p "$work" "$findings" "$(dirname "$log")"
    local extra=()
    # Qt's settings reader keeps every file it read: memory that stays, so no leak checks there.
    [ "$t" = productprofile ] && extra=(-detect_leaks=0)
    # -fork keeps fuzzing after a finding, so one crash does not end the run early.
    nice -n 10 "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
        -ignore_ooms=1 "${extra[@]}" -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" \
        >"$log" 2>&1 || true
}

running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

found=0
printf '%-14s %8s %14s %9s\n' target seconds execs findings
for t in $targets; do
    log=$build/fuzz-logs/$t.log
    # The parent of -fork reports the inputs run so far at the start of its status lines.
    execs=$(sed -n 's/^#\([0-9]*\): .*/\1/p' "$log" | tail -1)
    n=$(find "$build/fuzz-findings/$t" -type f | wc -l)
    found=$((found + n))
    printf '%-14s %8s %14s %9s\n' "$t" "$seconds" "$execs" "$n"
done
[ "$found" -eq 0 ]
