# Sourced by scripts/run-xvfb.sh and scripts/screenshot.sh: a virtual X
# display for the host on machines without a screen.
#
#   . scripts/xvfb-lib.sh
#   start_xvfb            # sets DISPLAY; stops Xvfb (and $run_pid) on exit
#   ./run.sh & run_pid=$!
#   "$import_tool" -window root shot.png
#
# The display number is random among the free ones, so that another program's
# windows never show up on it.

# ImageMagick's own import, even when another program of that name comes first on PATH.
import_tool=/usr/bin/import
[ -x "$import_tool" ] || import_tool=import

xvfb_pid=""
run_pid=""

stop_xvfb() {
    trap - EXIT INT TERM
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        kill -TERM "$run_pid" 2>/dev/null || true
        wait "$run_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

start_xvfb() {
    local display_number
    for _ in $(seq 1 100); do
        display_number=$((100 + RANDOM % 900))
        [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ] || break
    done
    Xvfb ":$display_number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap stop_xvfb EXIT
    trap 'stop_xvfb; exit 130' INT TERM
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${display_number}" ] && break
        sleep 0.1
    done
    export DISPLAY=":$display_number"
    unset WAYLAND_DISPLAY
}
