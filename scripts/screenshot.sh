#!/usr/bin/env bash
# Saves a picture of the KRD06300 screen as the user sees it: ./run.sh (the
# demo database, krd-server on loopback, krd-host --open KRD06300) on a
# virtual X display, then ImageMagick's import of the host's main window.
#   scripts/screenshot.sh [FILE]      FILE defaults to docs/screen.png
# KRD_BUILD_DIR picks the build folder, as for run.sh; KRD_SCREENSHOT_DELAY
# the seconds to wait once the window is up (default 5). The host speaks
# Brazilian Portuguese whatever the locale of the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screen.png}")
delay=${KRD_SCREENSHOT_DELAY:-5}
mkdir -p "$(dirname "$out")"

scripts/install-deps.sh
. scripts/xvfb-lib.sh
start_xvfb

./run.sh &
run_pid=$!

# The host's main window is titled after the system ("KRD ...") and has the
# class krd-host (its client leader shares the title but is 1x1). The build
# may take a while on a fresh machine, so the delay counts from its appearance.
window=""
for _ in $(seq 1 6000); do
    kill -0 "$run_pid" 2>/dev/null || break
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"KRD.*\("krd-host"/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "screenshot.sh: the host's window never appeared" >&2
    exit 1
fi
sleep "$delay"
if ! kill -0 "$run_pid" 2>/dev/null; then
    echo "screenshot.sh: the host ended before the screenshot" >&2
    exit 1
fi
"$import_tool" -window "$window" "$out"
echo "Screenshot saved to $out"
