#!/usr/bin/env bash
# Runs the whole suite N times in random order (ctest --schedule-random) on a
# loaded machine: N times on all cores, then N times on two (taskset -c 0,1),
# while stress-ng keeps every core busy, and prints per test how often it
# failed. A test that fails here depends on the speed of the machine.
#
#   scripts/stress-tests.sh N [ctest arguments]
#
# KRD_STRESS_CPU_LOAD sets the load of each stress-ng worker in percent
# (default 50); KRD_STRESS_MODES picks the runs ("all two" by default).
# Each run is ./test.sh, so the tree is built first and a PostgreSQL server
# (and CUPS) is started per run; logs are kept in the folder printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/stress-tests.sh N [ctest arguments]" >&2
    exit 2
fi
runs=$1
shift

if ! command -v stress-ng >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends stress-ng >/dev/null
fi

logs=$(mktemp -d /tmp/krd-stress.XXXXXX)
stress_pid=""
stop_stress() {
    if [ -n "$stress_pid" ]; then
        kill -TERM "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
}
trap stop_stress EXIT
stress-ng --cpu "$(nproc)" --cpu-load "${KRD_STRESS_CPU_LOAD:-50}" --quiet &
stress_pid=$!

# The names of the failed tests of one ctest log, one per line.
failed_tests() {
    sed -n '/^The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]\+ - \([^ ]*\) (.*)$/\1/p'
}

declare -A failures=()
declare -A runs_done=()
modes=${KRD_STRESS_MODES:-all two}
for mode in $modes; do
    for i in $(seq 1 "$runs"); do
        log=$logs/$mode-$i.log
        start=$(date +%s)
        status=0
        if [ "$mode" = two ]; then
            KRD_TEST_JOBS=2 taskset -c 0,1 ./test.sh --schedule-random "$@" >"$log" 2>&1 || status=$?
        else
            ./test.sh --schedule-random "$@" >"$log" 2>&1 || status=$?
        fi
        seconds=$(($(date +%s) - start))
        runs_done[$mode]=$((${runs_done[$mode]:-0} + 1))
        names=$(failed_tests "$log")
        if [ "$status" -ne 0 ] && [ -z "$names" ]; then
            names="(outside-the-tests)" # build, format check or a server: see the log
        fi
        echo "$mode cores, run $i: exit $status in ${seconds} s${names:+, failed: $(echo $names)}"
        for name in $names; do
            key="$name|$mode"
            failures[$key]=$((${failures[$key]:-0} + 1))
        done
    done
done

echo
echo "Failures per test (runs on all cores / on two cores):"
if [ ${#failures[@]} -eq 0 ]; then
    echo "  none"
else
    for name in $(printf '%s\n' "${!failures[@]}" | cut -d'|' -f1 | sort -u); do
        printf '  %-40s %s of %s / %s of %s\n' "$name" \
            "${failures[$name|all]:-0}" "${runs_done[all]:-0}" \
            "${failures[$name|two]:-0}" "${runs_done[two]:-0}"
    done
fi
echo "Logs: $logs"
