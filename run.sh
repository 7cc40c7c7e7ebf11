#!/usr/bin/env bash
# Installs what is missing, builds into build/, creates var/krd.db with the
# small demo data when it is missing, starts krd-server on loopback and then
# krd-host with the demo session (opening the KRD06300 screen once its package
# is built). The server is stopped when the host exits.
#
# Arguments are passed on to krd-host. The demo session can be changed with
# KRD_DEMO_OPERATOR, KRD_DEMO_BRANCH and KRD_DEMO_PASSWORD (demo operators and
# their passwords: db/README.md). KRD_BUILD_DIR runs the programs of another
# configured build folder, building only them (and the screen package) there.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

# First, so that xvfb-run is there for the advice below.
scripts/install-deps.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the host window cannot open.
Run it under a virtual X display instead:
    xvfb-run -a ./run.sh
or, with an optional screenshot of the screen:
    scripts/run-xvfb.sh [--screenshot FILE [--delay SECONDS] [--exit]]
MSG
    exit 1
fi

build_dir=$(realpath -m "${KRD_BUILD_DIR:-$root/build}")
if [ "$build_dir" = "$root/build" ]; then
    scripts/build.sh
else
    targets=(krd-db krd-server krd-host)
    if cmake --build "$build_dir" --target help 2>/dev/null | grep -q '^PKG_KRD06300:'; then
        targets+=(PKG_KRD06300)
    fi
    cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"
fi

bin=$build_dir/bin
modules=$build_dir/modules
db_file=$root/var/krd.db
db_url="sqlite:$db_file"
# The demo session: the supervisor, who sees every branch, at branch 0001.
operator=${KRD_DEMO_OPERATOR:-SUPERV}
branch=${KRD_DEMO_BRANCH:-0001}
password=${KRD_DEMO_PASSWORD:-supervisor}

mkdir -p "$root/var"
if [ ! -f "$db_file" ]; then
    echo "Creating the small demo database in var/krd.db"
    "$bin/krd-db" init --db "$db_url" --demo small --seed 1
else
    # A database made by an older build gets the newer migrations (a no-op when current).
    "$bin/krd-db" migrate --db "$db_url"
fi

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/krd-runtime.XXXXXX)
    export XDG_RUNTIME_DIR
fi
chmod 700 "$XDG_RUNTIME_DIR"

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=8063
if port_in_use "$port"; then
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 30000))
        port_in_use "$port" || break
    done
fi

server_log=$root/var/krd-server.log
server_pid=""
host_pid=""
# What run.sh exits with when it is stopped: the host's own status when the
# host ended as asked (0 after its orderly shutdown), 130 when there was none.
stopped_status=130
stop_all() {
    trap - EXIT INT TERM
    if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
        kill -TERM "$host_pid" 2>/dev/null || true
        stopped_status=0
        wait "$host_pid" 2>/dev/null || stopped_status=$?
    fi
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        echo "Stopping krd-server"
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop_all EXIT
trap 'stop_all; exit "$stopped_status"' INT TERM

echo "Starting krd-server on 127.0.0.1:$port (log: var/krd-server.log)"
"$bin/krd-server" --db "$db_url" --listen "127.0.0.1:$port" >"$server_log" 2>&1 &
server_pid=$!

address=""
for _ in $(seq 1 300); do
    if line=$(grep -m 1 'krd-server listening on' "$server_log" 2>/dev/null); then
        address=${line##*krd-server listening on }
        address=${address%%[[:space:]]*}
        break
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "run.sh: krd-server stopped before it was ready:" >&2
        tail -n 20 "$server_log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$address" ]; then
    echo "run.sh: krd-server did not report that it was listening within 30 s:" >&2
    tail -n 20 "$server_log" >&2
    exit 1
fi
echo "krd-server is listening on $address"

host_args=(--db "$db_url" --server "$address" --operator "$operator" --modules "$modules")
if [ -n "$branch" ]; then
    host_args+=(--branch "$branch")
fi
if [ -f "$modules/PKG_KRD06300.so" ]; then
    host_args+=(--open KRD06300)
fi

# The password reaches the host through its environment only, never its command line.
KRD_PASSWORD=$password "$bin/krd-host" "${host_args[@]}" "$@" &
host_pid=$!
status=0
wait "$host_pid" || status=$?
host_pid=""
exit "$status"
