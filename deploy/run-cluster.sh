#!/usr/bin/env bash
# Starts, on loopback, a PostgreSQL database (a throw-away one unless --pg is
# given), N krd-server processes on it and HAProxy in front of them with TLS,
# using a self-signed certificate made here. Runs until SIGINT or SIGTERM,
# then stops everything it started.
#
#   deploy/run-cluster.sh [--servers N] [--pg URL] [--demo SCALE] [--port PORT]
#                         [--dir DIR] [--bin DIR] [-- krd-server options...]
#
# Prints one line per process it started, then
#   ready: https://127.0.0.1:PORT ca=FILE
# once HAProxy accepts connections; point the host at it with
#   krd-host --server https://127.0.0.1:PORT --server-ca FILE ...
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
servers=2
pg_url=""
demo=""
port=""
dir=""
bin_dir=${KRD_BIN_DIR:-$root/build/bin}
body_limit=16777216
server_args=()

usage() {
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
    --servers) servers=$2; shift 2 ;;
    --pg) pg_url=$2; shift 2 ;;
    --demo) demo=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --bin) bin_dir=$2; shift 2 ;;
    --) shift; server_args=("$@"); break ;;
    -h | --help) usage ;;
    *) echo "run-cluster.sh: unknown argument \"$1\"" >&2; usage ;;
    esac
done

case "$servers" in
'' | *[!0-9]* | 0) echo "run-cluster.sh: --servers must be a whole number from 1 up" >&2; exit 2 ;;
esac
for program in krd-server krd-db; do
    if [ ! -x "$bin_dir/$program" ]; then
        echo "run-cluster.sh: $bin_dir/$program not found (build first, or give --bin DIR)" >&2
        exit 1
    fi
done
for program in haproxy openssl ss; do
    if ! command -v "$program" >/dev/null; then
        echo "run-cluster.sh: $program is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

if [ -z "$dir" ]; then
    dir=$(mktemp -d /tmp/krd-cluster.XXXXXX)
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

pids=()
own_pg=""
stop_all() {
    trap - EXIT INT TERM
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$own_pg" ]; then
        "$root/scripts/pg-test-server.sh" stop "$own_pg"
    fi
}
trap stop_all EXIT
trap 'exit 0' INT TERM

free_port() {
    local p
    for _ in $(seq 1 100); do
        p=$((20000 + RANDOM % 30000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return
        fi
    done
    echo "run-cluster.sh: no free port found" >&2
    exit 1
}

# The database.
if [ -z "$pg_url" ]; then
    own_pg="$dir/pg"
    pg_url=$("$root/scripts/pg-test-server.sh" start "$own_pg")
    "$bin_dir/krd-db" init --db "$pg_url" --demo "${demo:-small}" >"$dir/krd-db.log"
elif [ -n "$demo" ]; then
    "$bin_dir/krd-db" init --db "$pg_url" --demo "$demo" >"$dir/krd-db.log"
else
    "$bin_dir/krd-db" migrate --db "$pg_url" >"$dir/krd-db.log"
fi

# A self-signed certificate for the names a loopback client uses.
mkdir -p "$dir/tls"
chmod 700 "$dir/tls"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=localhost \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$dir/tls/key.pem" -out "$dir/tls/cert.pem" 2>"$dir/tls/openssl.log"
cat "$dir/tls/cert.pem" "$dir/tls/key.pem" >"$dir/tls/haproxy.pem"
chmod 600 "$dir/tls/key.pem" "$dir/tls/haproxy.pem"

# The servers, each on a free port of its own choosing.
server_lines=""
for n in $(seq 1 "$servers"); do
    out="$dir/server-$n.out"
    : >"$out"
    "$bin_dir/krd-server" --db "$pg_url" --listen 127.0.0.1:0 --trusted-proxy 127.0.0.1 \
        "${server_args[@]}" >"$out" 2>"$dir/server-$n.log" &
    pid=$!
    pids+=("$pid")
    address=""
    for _ in $(seq 1 2400); do # at most two minutes
        address=$(sed -n 's/^krd-server listening on //p' "$out")
        [ -n "$address" ] && break
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "run-cluster.sh: krd-server $n did not start:" >&2
            cat "$dir/server-$n.log" >&2
            exit 1
        fi
        sleep 0.05
    done
    if [ -z "$address" ]; then
        echo "run-cluster.sh: krd-server $n did not report listening in time" >&2
        exit 1
    fi
    echo "server $n: pid $pid at $address"
    server_lines+="    server krd$n $address check"$'\n'
done

# HAProxy, with the shipped configuration and these servers.
# noreuseport: a port already taken (say by another cluster of this script)
# makes HAProxy fail instead of sharing it, so that another one is tried.
awk -v servers="$server_lines" '
    /^ *server krd[0-9]+ / { next }
    { print }
    /^global/ { print "    noreuseport" }
    /# krd-server processes/ { printf "%s", servers }
' "$here/haproxy.cfg" >"$dir/haproxy.cfg"
export KRD_HAPROXY_PEM="$dir/tls/haproxy.pem"
export KRD_BODY_LIMIT=$body_limit
KRD_HAPROXY_BIND="127.0.0.1:${port:-$(free_port)}" haproxy -c -q -f "$dir/haproxy.cfg"

# Starts HAProxy on $port and waits until it listens. Returns 2 when it ended
# because the port was taken meanwhile (a free port picked by chance can be
# taken by another program before HAProxy binds it), 1 on any other failure.
start_haproxy() {
    export KRD_HAPROXY_BIND="127.0.0.1:$port"
    haproxy -db -f "$dir/haproxy.cfg" 2>"$dir/haproxy.log" &
    haproxy_pid=$!
    pids+=("$haproxy_pid")
    for _ in $(seq 1 2400); do # at most two minutes
        # Its own listener: another program on the port would answer a probe.
        if ss -ltnpH "sport = :$port" 2>/dev/null | grep -q "pid=$haproxy_pid,"; then
            return 0
        fi
        if ! kill -0 "$haproxy_pid" 2>/dev/null; then
            grep -qi "cannot bind\|address already in use" "$dir/haproxy.log" && return 2
            return 1
        fi
        sleep 0.05
    done
    return 1
}

port_given=${port:+1}
for attempt in 1 2 3 4 5; do
    [ -n "$port_given" ] || port=$(free_port)
    status=0
    start_haproxy || status=$?
    [ "$status" -eq 2 ] && [ -z "$port_given" ] && [ "$attempt" -lt 5 ] && continue
    break
done
if [ "$status" -ne 0 ]; then
    echo "run-cluster.sh: haproxy did not start on 127.0.0.1:$port:" >&2
    cat "$dir/haproxy.log" >&2
    exit 1
fi
echo "haproxy: pid $haproxy_pid at 127.0.0.1:$port"
echo "ready: https://127.0.0.1:$port ca=$dir/tls/cert.pem"
# Ends on SIGINT or SIGTERM (the trap stops the rest), or when HAProxy ends.
wait "$haproxy_pid"
exit $?
