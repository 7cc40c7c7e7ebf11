#!/usr/bin/env bash
# start DIR | restart DIR | down DIR | up DIR | stop DIR: a throw-away PostgreSQL server on
# loopback for the tests. "start" prints the URL of its database on stdout; "down" stops it
# and "up" starts it again with the same data, port and options (an outage of the database).
set -euo pipefail
cmd=$1
dir=$2

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pg_bin" ]; then
    echo "PostgreSQL server binaries not found" >&2
    exit 1
fi

run_as_pg() {
    if [ "$(id -u)" -eq 0 ]; then
        su postgres -s /bin/sh -c "$*"
    else
        sh -c "$*"
    fi
}

free_port() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 30000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return
        fi
    done
    echo 55432
}

case "$cmd" in
start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres:postgres "$dir"
    fi
    user=$(if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi)
    run_as_pg "$pg_bin/initdb -D '$dir/data' --auth=trust -U $user -E UTF8 --locale=C.UTF-8" >"$dir/initdb.log" 2>&1
    # A free port picked by chance can be taken before the server binds it:
    # then it is started again on another one.
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        if run_as_pg "$pg_bin/pg_ctl -D '$dir/data' -l '$dir/server.log' -w -t 120 -o \"-c listen_addresses=127.0.0.1 -p $port -k '$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200\" start" >"$dir/pg_ctl.log" 2>&1; then
            echo "postgresql://$user@127.0.0.1:$port/postgres"
            exit 0
        fi
        grep -qi "could not bind\|address already in use" "$dir/server.log" || break
    done
    cat "$dir/pg_ctl.log" "$dir/server.log" >&2
    exit 1
    ;;
restart)
    # Same data, port and options; every open connection is cut.
    run_as_pg "$pg_bin/pg_ctl -D '$dir/data' -l '$dir/server.log' -m fast -w -t 120 restart" >"$dir/pg_ctl.log" 2>&1
    ;;
down)
    run_as_pg "$pg_bin/pg_ctl -D '$dir/data' -m fast -w stop" >"$dir/pg_ctl.log" 2>&1
    ;;
up)
    # postmaster.opts holds the command line of the last start, quoted for a shell.
    opts=$(cut -d' ' -f2- "$dir/data/postmaster.opts")
    run_as_pg "$pg_bin/pg_ctl -D '$dir/data' -l '$dir/server.log' -w -t 120 -o \"$(printf '%s' "$opts" | sed 's/"/\\"/g')\" start" >"$dir/pg_ctl.log" 2>&1
    ;;
stop)
    run_as_pg "$pg_bin/pg_ctl -D '$dir/data' -m fast -w stop" >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 start|restart|down|up|stop DIR" >&2
    exit 2
    ;;
esac
