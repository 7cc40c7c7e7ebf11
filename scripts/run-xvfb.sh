#!/usr/bin/env bash
# Runs ./run.sh on a virtual X display (Xvfb), for machines without a screen.
#   scripts/run-xvfb.sh [--screenshot FILE] [--delay SECONDS] [--exit] [-- krd-host arguments]
# --screenshot FILE  saves a PNG of the whole screen (ImageMagick's import) once
#                    the host has been up for --delay seconds (default 10);
# --exit             then ends the host (and so the server) instead of waiting
#                    for it to be closed.
set -euo pipefail
cd "$(dirname "$0")/.."

screenshot=""
delay=10
exit_after=0
while [ $# -gt 0 ]; do
    case "$1" in
    --screenshot) screenshot=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --exit) exit_after=1; shift ;;
    --) shift; break ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "run-xvfb.sh: unknown argument \"$1\" (see --help)" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh
. scripts/xvfb-lib.sh
start_xvfb
echo "Xvfb running on $DISPLAY"

./run.sh "$@" &
run_pid=$!

if [ -n "$screenshot" ]; then
    # The build may take a while on a fresh machine: count the delay from the
    # moment the host's window exists.
    for _ in $(seq 1 6000); do
        if ! kill -0 "$run_pid" 2>/dev/null; then
            break
        fi
        if xwininfo -root -tree 2>/dev/null | grep -q '"KRD'; then
            break
        fi
        sleep 0.2
    done
    sleep "$delay"
    if kill -0 "$run_pid" 2>/dev/null; then
        "$import_tool" -window root "$screenshot"
        echo "Screenshot saved to $screenshot"
    else
        echo "run-xvfb.sh: the host ended before the screenshot" >&2
    fi
    if [ "$exit_after" -eq 1 ]; then
        kill -TERM "$run_pid" 2>/dev/null || true
    fi
fi

status=0
wait "$run_pid" || status=$?
run_pid=""
exit "$status"
