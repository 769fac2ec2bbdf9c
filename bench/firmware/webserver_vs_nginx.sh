#!/usr/bin/env bash
# The firmware web server against nginx serving the same files to the same curl clients on loopback,
# the two measured in alternating rounds so that both see the same machine. Reports each server's
# aggregate throughput and its CPU time per GiB sent (user + system of its processes), and node's
# ratios to nginx. Run by hand, never by CI.
#
#   bench/firmware/webserver_vs_nginx.sh [-c CLIENTS] [-m MIB] [-f FILES] [-r ROUNDS] [-w WEBSERVER_DIR]
#
# nginx: the Debian package is used when present; as root the script installs nginx-light (without
# starting its service) when it is missing, otherwise it says so and measures node alone. nginx runs
# one worker, as node runs one thread.
set -euo pipefail

clients=50
mib=16
files=10
rounds=5
web=$(cd "$(dirname "$0")/../.." && pwd)/webserver
while getopts "c:m:f:r:w:h" opt; do
    case $opt in
    c) clients=$OPTARG ;;
    m) mib=$OPTARG ;;
    f) files=$OPTARG ;;
    r) rounds=$OPTARG ;;
    w) web=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
    esac
done
[ -d "$web/node_modules/express" ] || { echo "no $web/node_modules: run npm ci in $web" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

NGINX=$(command -v nginx || echo /usr/sbin/nginx)
if [ ! -x "$NGINX" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "nginx not installed: installing the Debian package nginx-light (service not started)"
    RUNLEVEL=1 DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nginx-light >/dev/null
fi
if [ ! -x "$NGINX" ]; then
    echo "nginx not found (Debian: apt-get install nginx-light): measuring node alone"
    NGINX=
fi

work=$(mktemp -d /tmp/webserver-vs-nginx.XXXXXX)
node_pid=
nginx_pid=
cleanup() {
    [ -n "$node_pid" ] && kill "$node_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/fw" "$work/nginx"
chmod 755 "$work" "$work/fw" # nginx workers read as their own user
names=()
for i in $(seq 1 "$files"); do
    name="HVAP_HVB${i}_EU_2G5G_R1_B2_X_V2.1.$((100 + i))_20260101_rel_Stable.web"
    head -c "$((mib << 20))" /dev/urandom >"$work/fw/$name"
    names+=("$name")
done
cat "$work"/fw/* >/dev/null # page cache warm for both

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

node_port=$(free_port)
NODE_ENV=production node -e "
const { createApp } = require('$web/app');
const { createServer } = require('$web/server');
createServer(createApp('$work/fw')).listen($node_port, '127.0.0.1');
" &
node_pid=$!

if [ -n "$NGINX" ]; then
    nginx_port=$(free_port)
    cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    default_type application/octet-stream;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    server {
        listen 127.0.0.1:$nginx_port;
        location /firmwares/self/ { alias $work/fw/; }
    }
}
CONF
    "$NGINX" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
    nginx_pid=$!
fi

wait_port() {
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
        sleep 0.1
    done
    echo "server on port $1 did not start" >&2
    exit 1
}
wait_port "$node_port"
[ -n "$NGINX" ] && wait_port "$nginx_port"

# CPU seconds (user + system) of a process and its children threads/workers.
cpu_of() {
    local total=0 ticks
    for pid in "$@"; do
        for p in "$pid" $(pgrep -P "$pid" || true); do
            ticks=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)
            total=$((total + ticks))
        done
    done
    echo "$total $(getconf CLK_TCK)" | awk '{printf "%.3f", $1 / $2}'
}

# One round: every client fetches one file (round robin over the files); prints seconds, bytes, CPU s.
round() {
    local port=$1 pid=$2 start end cpu0 cpu1 bytes
    cpu0=$(cpu_of "$pid")
    start=$(date +%s.%N)
    for c in $(seq 0 $((clients - 1))); do
        curl -s -o /dev/null -w '%{size_download}\n' \
            "http://127.0.0.1:$port/firmwares/self/${names[$((c % files))]}" &
    done >"$work/sizes"
    wait $(jobs -p | grep -v -e "^$node_pid\$" -e "^${nginx_pid:-x}\$") 2>/dev/null || true
    end=$(date +%s.%N)
    cpu1=$(cpu_of "$pid")
    bytes=$(awk '{s += $1} END {print s}' "$work/sizes")
    if [ "$bytes" -ne $((clients * (mib << 20))) ]; then
        echo "incomplete downloads from port $port: $bytes bytes" >&2
        exit 1
    fi
    echo "$start $end $bytes $cpu0 $cpu1" | awk '{printf "%.4f %d %.3f\n", $2 - $1, $3, $5 - $4}'
}

echo "clients: $clients, file: $mib MiB, files: $files, rounds: $rounds"
: >"$work/node" >"$work/nginx.r"
for r in $(seq 1 "$rounds"); do
    # Alternate which server goes first.
    if [ $((r % 2)) = 1 ] || [ -z "$NGINX" ]; then
        round "$node_port" "$node_pid" >>"$work/node"
        [ -n "$NGINX" ] && round "$nginx_port" "$nginx_pid" >>"$work/nginx.r"
    else
        round "$nginx_port" "$nginx_pid" >>"$work/nginx.r"
        round "$node_port" "$node_pid" >>"$work/node"
    fi
done

# Totals over all rounds: MiB/s and CPU seconds per GiB.
summary() { awk '{t += $1; b += $2; c += $3} END {printf "%.1f %.3f\n", b / t / 1048576, c / (b / 1073741824)}' "$1"; }
read -r node_tp node_cpu < <(summary "$work/node")
printf '%-8s %10s %14s\n' server 'MiB/s' 'CPU s per GiB'
printf '%-8s %10s %14s\n' node "$node_tp" "$node_cpu"
if [ -n "$NGINX" ]; then
    read -r nginx_tp nginx_cpu < <(summary "$work/nginx.r")
    printf '%-8s %10s %14s\n' nginx "$nginx_tp" "$nginx_cpu"
    awk -v a="$node_tp" -v b="$nginx_tp" -v c="$node_cpu" -v d="$nginx_cpu" \
        'BEGIN {printf "node / nginx: throughput %.2f x, CPU per byte %.2f x\n", a / b, (d > 0 ? c / d : 0)}'
fi
