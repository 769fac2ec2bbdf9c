#!/usr/bin/env bash
# What discovery repeats buy on a lossy LAN: how many of N simulated APs one scan lists with the
# discovery pair sent once (--discovery-repeats 0, the default) and with repeats, runs of the
# settings interleaved on the same LAN.
#
#   bench/discovery/repeats.sh [--aps 1000] [--loss 10] [--repeats "0 2"] [--runs 4]
#                              [--relay-ms MS] [--cli PATH] [--out DIR]
#
# Run by hand, as root, on a machine where nothing else uses the simulated LAN (its namespaces
# have fixed names). Build apsim and halvard-cli first (scripts/build.sh).
#
# The LAN (`apsim --generate N --kind 24`, one /16) is brought up once; the first scan runs without
# loss and is the reference of the run (it must list every AP). Then `simlan.sh loss PERCENT`
# drops that share of the UDP datagrams arriving in either namespace, and the runs follow, each
# going once through the repeat settings in turn. Every scan is the product's (15 s listening,
# 20 s for relayed APs) unless --relay-ms shortens the second phase, which lists no further AP on
# this LAN (its relaying APs have nobody behind them).
#
# Columns of results.tsv (also printed): run, repeats, loss %, APs listed, of configured,
# listed/configured, datagrams the loss rule dropped in the PC's and in the APs' namespace during
# the scan (a check that the loss was there), binary scan requests that reached the APs' namespace
# and how many of them the loss rule let through. The summary gives, per setting, the listed share of
# each run, its lowest and mean, and how many runs listed at least 99 %.
#
# A multicast request reaches every simulated AP through one socket, so a dropped request is lost
# for all of them at once: a run where the only request (or all but one) is dropped lists few APs.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
APS=1000
LOSS=10
REPEATS="0 2"
RUNS=4
RELAY_MS=""
CLI=""
OUT=""

die() { echo "repeats bench: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
    case "$1" in
    --aps) APS="$2"; shift 2 ;;
    --loss) LOSS="$2"; shift 2 ;;
    --repeats) REPEATS="$2"; shift 2 ;;
    --runs) RUNS="$2"; shift 2 ;;
    --relay-ms) RELAY_MS="$2"; shift 2 ;;
    --cli) CLI="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

[ "$(id -u)" -eq 0 ] || die "needs root (network namespaces); run it as root"
for tool in jq nft ip; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
BUILD="$ROOT/${HALVARD_BUILD_DIR:-build}"
APSIM="${APSIM:-$BUILD/bin/apsim}"
CLI="${CLI:-$BUILD/bin/halvard-cli}"
[ -x "$APSIM" ] || die "no simulator at $APSIM; build it first"
[ -x "$CLI" ] || die "no halvard-cli at $CLI; build it first"
SIMLAN="$ROOT/scripts/simlan.sh"

OUT="${OUT:-$(mktemp -d /tmp/halvard-repeats.XXXXXX)}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
export SIMLAN_STATE_DIR="$OUT/simlan"
export APSIM
APP="$OUT/app"
mkdir -p "$APP/webserver/routes/build_firmwares"
RESULTS="$OUT/results.tsv"
cleanup() {
    "$SIMLAN" down >/dev/null 2>&1 || true
    echo "repeats bench: simulated LAN down; results in $RESULTS"
}
trap cleanup EXIT
trap "exit 130" INT TERM

CONFIG="$OUT/lan.json"
"$APSIM" --generate "$APS" --kind 24 --interface hvbr0 --first 10.77.16.1 --mask 255.255.0.0 >"$CONFIG"
jq -r '.aps[].mac | ascii_upcase' "$CONFIG" | sort -u >"$OUT/configured.txt"
CONFIGURED="$(wc -l <"$OUT/configured.txt")"
"$SIMLAN" down >/dev/null 2>&1 || true
"$SIMLAN" up "$CONFIG" >/dev/null

# Packets the loss rule of a namespace has dropped so far (0 without the rule).
dropped() {
    ip netns exec "$1" nft list table inet simlan_loss 2>/dev/null |
        sed -n 's/.*counter packets \([0-9]*\).*/\1/p' | head -n1 | grep . || echo 0
}

# The binary scan requests (multicast to port 41998) arriving in the APs' namespace, counted before
# and after the loss rule: on this LAN all simulated APs read one copy, so a request that is
# dropped is lost for every AP at once.
ip netns exec hvap nft -f - <<NFT
table inet repeats_probe {
    chain arriving {
        type filter hook input priority -10; policy accept;
        udp dport 41998 counter
    }
    chain delivered {
        type filter hook input priority 10; policy accept;
        udp dport 41998 counter
    }
}
NFT
# "arriving delivered" so far.
scan_requests() {
    ip netns exec hvap nft list table inet repeats_probe |
        sed -n 's/.*counter packets \([0-9]*\).*/\1/p' | tr '\n' ' '
}

# scan RUN REPEATS LOSS: one scan, one line of results.
scan() {
    local run="$1" repeats="$2" loss="$3" tag="$1-n$2"
    local env=(env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE=)
    [ -n "$RELAY_MS" ] && env+=(HALVARD_TEST_TIMINGS="scanRelayMs=$RELAY_MS")
    local pc0 ap0 req0 req
    pc0="$(dropped hvpc)"
    ap0="$(dropped hvap)"
    read -r -a req0 <<<"$(scan_requests)"
    "$SIMLAN" exec-pc "${env[@]}" "$CLI" --quiet --app-dir "$APP" --discovery-repeats "$repeats" \
        scan --json >"$OUT/$tag.json" 2>"$OUT/$tag.log" || die "halvard-cli exited $? (see $OUT/$tag.log)"
    local listed
    listed="$(jq -r '.[].mac | ascii_upcase' "$OUT/$tag.json" | sort -u | comm -12 - "$OUT/configured.txt" | wc -l)"
    read -r -a req <<<"$(scan_requests)"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$repeats" "$loss" "$listed" \
        "$CONFIGURED" "$(awk -v a="$listed" -v b="$CONFIGURED" 'BEGIN { printf "%.4f", a / b }')" \
        $(($(dropped hvpc) - pc0)) $(($(dropped hvap) - ap0)) \
        $((req[0] - req0[0])) $((req[1] - req0[1])) | tee -a "$RESULTS"
}

printf 'run\trepeats\tloss\tlisted\tconfigured\tshare\tdropped_pc\tdropped_ap\tscan_requests\tdelivered\n' |
    tee "$RESULTS"
"$SIMLAN" loss 0 >/dev/null
scan reference 0 0
"$SIMLAN" loss "$LOSS" >/dev/null
for run in $(seq "$RUNS"); do
    for repeats in $REPEATS; do
        scan "$run" "$repeats" "$LOSS"
    done
done
"$SIMLAN" loss 0 >/dev/null

echo "== summary: listed share per run, at $LOSS % loss each way, $CONFIGURED APs"
awk -F'\t' 'NR > 1 && $1 != "reference" {
        shares[$2] = shares[$2] " " $6; n[$2]++; sum[$2] += $6
        if (!($2 in low) || $6 < low[$2]) low[$2] = $6
        if ($6 >= 0.99) good[$2]++
    }
    NR > 1 && $1 == "reference" { printf "without loss (reference): %s of %s\n", $4, $5 }
    END {
        for (r in n)
            printf "repeats %s:%s  lowest %.4f  mean %.4f  runs at 99 %% or more: %d of %d\n",
                r, shares[r], low[r], sum[r] / n[r], good[r] + 0, n[r]
    }' "$RESULTS" | tee "$OUT/summary.txt"
