#!/usr/bin/env bash
# What keeping the APs' configurations costs a scan: N simulated APs are scanned twice by the
# command line, the second time with nothing changed. Reported per scan: the time from the scan's
# start to its read of the records (the reference, measured in the same run), the time the event
# loop spent handing the records over, the time until the history had compared and committed them
# (on its writer thread), their ratios to the reference, and the rows the scan added (the rescan
# must add none).
#
#   bench/snapshots/run.sh [--aps 2000] [--timings scanListenMs=...,...] [--out DIR]
#
# Run by hand, as root, on a machine where nothing else uses the simulated LAN (its namespaces have
# fixed names). Build apsim and halvard-cli first. Without --timings the scans are the product's
# (15 s listening, 20 s for relayed APs).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
APS=2000
TIMINGS=""
OUT=""
CLI="$ROOT/build/bin/halvard-cli"
APSIM="$ROOT/build/bin/apsim"
while [ $# -gt 0 ]; do
    case "$1" in
    --aps) APS="$2"; shift 2 ;;
    --timings) TIMINGS="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 77; }
OUT="${OUT:-$(mktemp -d /tmp/halvard-snapshots.XXXXXX)}"
mkdir -p "$OUT"
export SIMLAN_STATE_DIR="$OUT/simlan"
SIMLAN="$ROOT/scripts/simlan.sh"
trap '"$SIMLAN" down >/dev/null 2>&1 || true' EXIT

"$APSIM" --generate "$APS" --jitter 0 --interface hvbr0 >"$OUT/lan.json"
"$SIMLAN" down >/dev/null 2>&1 || true
"$SIMLAN" up "$OUT/lan.json" >/dev/null
rows() { sqlite3 "$(find "$OUT/data" -name history.sqlite | head -n 1)" "SELECT count(*) FROM config_snapshots"; }

printf 'scan\tAPs listed\tread at ms\thand-over ms\tcommitted ms\thand-over/read\tcommitted/read\trows added\n'
before=0
for run in first rescan; do
    # Only the core's debug lines, each with the process time (the scan starts with the process).
    "$SIMLAN" exec-pc env LC_ALL=C.UTF-8 XDG_DATA_HOME="$OUT/data" XDG_CONFIG_HOME="$OUT/config" \
        HALVARD_TEST_TIMINGS="$TIMINGS" \
        QT_LOGGING_RULES="halvard.*.debug=false;halvard.core.debug=true" \
        QT_MESSAGE_PATTERN='%{time process} %{message}' \
        "$CLI" --quiet scan --json >"$OUT/$run.json" 2>"$OUT/$run.log"
    listed="$(jq length "$OUT/$run.json")"
    read_s="$(awk '/snapshots: the scan/ { print $1; exit }' "$OUT/$run.log")"
    handover_us="$(awk '/snapshots: the scan/ { print $(NF-5); exit }' "$OUT/$run.log")"
    committed_ms="$(awk '/compared,.*committed/ { print $(NF-4); exit }' "$OUT/$run.log")"
    after="$(rows)"
    awk -v run="$run" -v listed="$listed" -v r="$read_s" -v h="$handover_us" -v c="$committed_ms" \
        -v added="$((after - before))" 'BEGIN {
            readMs = r * 1000; handMs = h / 1000
            printf "%s\t%d\t%.0f\t%.1f\t%d\t%.5f\t%.4f\t%d\n", run, listed, readMs, handMs, c,
                handMs / readMs, c / readMs, added }'
    before="$after"
done | tee "$OUT/results.tsv"
echo "logs and results in $OUT"
