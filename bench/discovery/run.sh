#!/usr/bin/env bash
# Discovery completeness at scale: how many of N simulated APs the tool records from one real
# scan (15 s listen + 20 s relay phase) when they answer all at once or spread over a time.
#
#   bench/discovery/run.sh [--sizes "250 1000 2000"] [--jitters "0 1000"]
#                          [--rmem "212992 4194304"] [--log "off on"] [--repeat 1]
#                          [--cli PATH]... [--privileged] [--out DIR]
#   bench/discovery/run.sh --readloop [--rmem ...] [--readloop-bin PATH]...
#
# Run by hand, as root, on a machine where nothing else uses the simulated LAN (its namespaces
# have fixed names). Build first:
#   cmake -S . -B build-scale -DCMAKE_BUILD_TYPE=Release -DHALVARD_BUILD_BENCH=ON
#   cmake --build build-scale -j2 --target apsim halvard-cli bench_discovery_readloop
#
# --cli (repeatable) compares builds of the tool in the same run: every configuration is scanned
# by each of them in turn (keep a copy of the old binary before rebuilding). Default: the build's.
# --readloop runs bench_discovery_readloop (the tool's read path against bare receive loops, see
# its header) in a private network namespace for each rmem_max setting, once per --readloop-bin.
#
# For every size x jitter x rmem_max x log setting: the simulated LAN is brought up with a
# generated configuration, net.core.rmem_max set for the run (it is not per namespace: the
# script checks that the PC namespace sees the value), one `halvard-cli scan --json` is run as the
# operator's PC, and the simulator is stopped so that it reports how many answers it sent.
# The reference is measured in the same run: the simulator's own count of answers sent.
#
# By default the tool runs without CAP_NET_ADMIN, as an operator's desktop session would (the
# kernel then caps a receive buffer at twice rmem_max); --privileged keeps it.
# "log on" is the tool's debug log (--verbose) written to a file.
#
# Columns of results.tsv (also printed as a table):
#   cli aps jitter rmem_max log  recorded  recorded/configured  sent  recorded/sent
#   rcvbuf_errors  (RcvbufErrors in the PC namespace during the scan: full receive buffer)
#   veth_rx_dropped softnet_dropped  (drops before the socket: link and per-CPU backlog)
#   rcvbuf_granted socket_drops  (ss -m of the tool's port 41997 socket, a few seconds in)
#   cpu_s log_lines  (the tool's user+system CPU seconds; lines of debug log)
#   load1  (the machine's load average when the scan started: other work skews the race)
#
# The original rmem_max is restored and the simulated LAN taken down at the end, also on failure.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
SIZES="250 1000 2000"
JITTERS="0 1000"
RMEMS="212992 4194304"
LOGS="off on"
PRIVILEGED=0
OUT=""
REPEAT=1
CLIS=()
READLOOP=0
READLOOP_BINS=()
SCAN_PORT=41997

die() { echo "discovery bench: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
    case "$1" in
    --sizes) SIZES="$2"; shift 2 ;;
    --jitters) JITTERS="$2"; shift 2 ;;
    --rmem) RMEMS="$2"; shift 2 ;;
    --log) LOGS="$2"; shift 2 ;;
    --privileged) PRIVILEGED=1; shift ;;
    --repeat) REPEAT="$2"; shift 2 ;;
    --cli) CLIS+=("$2"); shift 2 ;;
    --readloop) READLOOP=1; shift ;;
    --readloop-bin) READLOOP_BINS+=("$2"); shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

[ "$(id -u)" -eq 0 ] || die "needs root (network namespaces, sysctl); run it as root"
for tool in jq ss setpriv ip; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
export HALVARD_BUILD_DIR="${HALVARD_BUILD_DIR:-build-scale}"
case "$HALVARD_BUILD_DIR" in /*) BUILD="$HALVARD_BUILD_DIR" ;; *) BUILD="$ROOT/$HALVARD_BUILD_DIR" ;; esac
APSIM="$BUILD/bin/apsim"
[ ${#CLIS[@]} -gt 0 ] || CLIS=("$BUILD/bin/halvard-cli")
[ ${#READLOOP_BINS[@]} -gt 0 ] || READLOOP_BINS=("$BUILD/bin/bench_discovery_readloop")
[ -x "$APSIM" ] || die "build apsim into $BUILD first"
for cli in "${CLIS[@]}"; do
    [ -x "$cli" ] || die "no tool binary at $cli"
done
SIMLAN="$ROOT/scripts/simlan.sh"

OUT="${OUT:-$(mktemp -d /tmp/halvard-discovery.XXXXXX)}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
export SIMLAN_STATE_DIR="$OUT/simlan"
APP="$OUT/app"
mkdir -p "$APP/webserver/routes/build_firmwares"
RESULTS="$OUT/results.tsv"

ORIGINAL_RMEM="$(sysctl -n net.core.rmem_max)"
SAMPLER=""
cleanup() {
    [ -n "$SAMPLER" ] && kill "$SAMPLER" 2>/dev/null || true
    "$SIMLAN" down >/dev/null 2>&1 || true
    sysctl -qw net.core.rmem_max="$ORIGINAL_RMEM"
    echo "discovery bench: rmem_max back to $ORIGINAL_RMEM; simulated LAN down; results in $RESULTS"
}
trap cleanup EXIT

in_pc() { ip netns exec hvpc "$@"; }
in_ap() { ip netns exec hvap "$@"; }

# One field of the Udp line of /proc/net/snmp in the PC namespace.
udp_counter() {
    in_pc awk -v name="$1" '$1 == "Udp:" { if (!header) { for (i = 2; i <= NF; i++) col[$i] = i; header = 1 }
                                             else print $(col[name]) }' /proc/net/snmp
}
veth_rx_dropped() { in_pc ip -s -j link show hv-pc | jq '.[0].stats64.rx.dropped'; }
# Column 2 of softnet_stat (hexadecimal, one row per CPU): packets dropped at a full backlog.
softnet_dropped() {
    local sum=0 value
    for value in $(awk '{ print $2 }' /proc/net/softnet_stat); do
        sum=$((sum + 16#$value))
    done
    echo "$sum"
}

# The simulator started by simlan.sh; stopped by its own id so that it prints its answer count.
stop_simulator() {
    local pid
    pid="$(tr -dc '0-9' <"$SIMLAN_STATE_DIR/apsim.pid")"
    [ -n "$pid" ] || die "no simulator pid"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && die "simulator $pid did not stop"
    sed -n 's/^apsim: stopped after \([0-9]*\) answers.*/\1/p' "$SIMLAN_STATE_DIR/apsim.log" | tail -n1
}

# ss -m of the tool's socket on the scan answer port: "granted drops" from skmem rb and d.
sample_socket() {
    sleep 4
    in_pc ss -u -a -n -m "sport = :$SCAN_PORT" 2>/dev/null |
        sed -n 's/.*skmem:(\([^)]*\)).*/\1/p' |
        awk -F, '{ rb = "?"; d = "?"; for (i = 1; i <= NF; i++) { if ($i ~ /^rb/) rb = substr($i, 3); if ($i ~ /^d/) d = substr($i, 2) } print rb, d; exit }'
}

run_scan() {
    local n="$1" jitter="$2" rmem="$3" log="$4" config="$5" cli="$6" rep="$7"
    local label
    label="$(basename "$cli")"
    local tag="$label-n${n}-j${jitter}-r${rmem}-log${log}-${rep}"
    "$SIMLAN" up "$config" >/dev/null
    local seen
    seen="$(in_pc sysctl -n net.core.rmem_max)"
    [ "$seen" = "$rmem" ] || die "the PC namespace sees rmem_max $seen, not $rmem"
    # A LAN taken down by someone else in the middle would make the figures meaningless.
    local apsim_pid
    apsim_pid="$(tr -dc '0-9' <"$SIMLAN_STATE_DIR/apsim.pid")"

    local rcv0 veth0 soft0 load
    load="$(cut -d' ' -f1 /proc/loadavg)"
    rcv0="$(udp_counter RcvbufErrors)"
    veth0="$(veth_rx_dropped)"
    soft0="$(softnet_dropped)"

    sample_socket >"$OUT/$tag.ss" &
    SAMPLER=$!
    local verbose=() wrap=()
    [ "$log" = on ] && verbose=(--verbose)
    [ "$PRIVILEGED" -eq 1 ] || wrap=(setpriv --bounding-set=-net_admin --inh-caps=-net_admin)
    local rc=0
    /usr/bin/time -f '%U %S' -o "$OUT/$tag.time" \
        "$SIMLAN" exec-pc "${wrap[@]}" "$cli" --quiet --app-dir "$APP" "${verbose[@]}" scan --json \
        >"$OUT/$tag.json" 2>"$OUT/$tag.log" || rc=$?
    wait "$SAMPLER" || true
    SAMPLER=""
    [ "$rc" -eq 0 ] || die "halvard-cli exited $rc (see $OUT/$tag.log)"
    kill -0 "$apsim_pid" 2>/dev/null || die "the simulator went away during the scan"

    local rcv veth soft
    rcv=$(($(udp_counter RcvbufErrors) - rcv0))
    veth=$(($(veth_rx_dropped) - veth0))
    soft=$(($(softnet_dropped) - soft0))
    local sent
    sent="$(stop_simulator)"
    [ -n "$sent" ] || die "the simulator did not report its answer count"
    local recorded
    recorded="$(jq '[.[] | select(.mac | startswith("02:77:")) | .mac] | unique | length' "$OUT/$tag.json")"
    local cpu granted drops lines
    cpu="$(awk '{ printf "%.2f", $1 + $2 }' "$OUT/$tag.time" | tail -n1)"
    read -r granted drops <"$OUT/$tag.ss" || { granted="?"; drops="?"; }
    lines="$(wc -l <"$OUT/$tag.log")"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' \
        "$label" "$n" "$jitter" "$rmem" "$log" "$recorded" \
        "$(awk -v a="$recorded" -v b="$n" 'BEGIN { printf "%.3f", a / b }')" "$sent" \
        "$(awk -v a="$recorded" -v b="$sent" 'BEGIN { printf "%.3f", b ? a / b : 0 }')" \
        "$rcv" "$veth" "$soft" "$granted" "$drops" "$cpu" "$lines" "$load" | tee -a "$RESULTS"
}

# The read path alone, in a namespace of its own (the tool's ports are fixed).
run_readloop() {
    local rmem bin wrap=()
    [ "$PRIVILEGED" -eq 1 ] || wrap=(setpriv --bounding-set=-net_admin --inh-caps=-net_admin)
    for rmem in $RMEMS; do
        sysctl -qw net.core.rmem_max="$rmem"
        for bin in "${READLOOP_BINS[@]}"; do
            [ -x "$bin" ] || die "no read loop benchmark at $bin"
            echo "== $(basename "$bin"), net.core.rmem_max $rmem, $([ "$PRIVILEGED" -eq 1 ] &&
                echo with || echo without) CAP_NET_ADMIN" | tee -a "$OUT/readloop.txt"
            unshare -n sh -c 'ip link set lo up && ip link set lo multicast on &&
                ip route add 224.0.0.0/4 dev lo && exec "$@" 2000 5' - "${wrap[@]}" "$bin" \
                2>"$OUT/readloop-$(basename "$bin")-$rmem.log" | tee -a "$OUT/readloop.txt"
        done
    done
}

if [ "$READLOOP" -eq 1 ]; then
    run_readloop
    exit 0
fi

printf 'cli\taps\tjitter\trmem_max\tlog\trecorded\trec/conf\tsent\trec/sent\trcvbuf_errors\tveth_rx_dropped\tsoftnet_dropped\trcvbuf_granted\tsocket_drops\tcpu_s\tlog_lines\tload1\n' |
    tee "$RESULTS"
for n in $SIZES; do
    for jitter in $JITTERS; do
        config="$OUT/lan-$n-$jitter.json"
        "$APSIM" --generate "$n" --jitter "$jitter" --interface hvbr0 \
            --first 10.77.16.1 --mask 255.255.0.0 >"$config"
        # A fresh LAN per configuration: no addresses of a larger one are left behind.
        "$SIMLAN" down >/dev/null
        for rmem in $RMEMS; do
            sysctl -qw net.core.rmem_max="$rmem"
            for rep in $(seq "$REPEAT"); do
                for log in $LOGS; do
                    for cli in "${CLIS[@]}"; do
                        run_scan "$n" "$jitter" "$rmem" "$log" "$config" "$cli" "$rep"
                    done
                done
            done
        done
    done
done
