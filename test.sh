#!/usr/bin/env bash
# Installs what is missing, refuses formatting drift, builds into build/, starts what the tests need
# (a throw-away PostgreSQL server on loopback, and a private CUPS scheduler with
# a PDF printer when it can be had) and runs every test under the offscreen
# platform, after checking the Debian packages built from the tree. Exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh
scripts/check-format.sh
scripts/check-includes.py
scripts/build.sh

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

pg_dir=$(mktemp -d /tmp/krd-pg.XXXXXX)
cups_dir=$(mktemp -d /tmp/krd-cups.XXXXXX)
cleanup() {
    "$root/scripts/pg-test-server.sh" stop "$pg_dir"
    "$root/scripts/cups-test-server.sh" stop "$cups_dir"
    rm -rf "$pg_dir" "$cups_dir"
}
trap cleanup EXIT
KRD_TEST_PG_URL=$(scripts/pg-test-server.sh start "$pg_dir")
export KRD_TEST_PG_URL
echo "PostgreSQL for the tests: $KRD_TEST_PG_URL"
# Printing is tested through a real scheduler; without one that test skips and says why.
if KRD_TEST_CUPS_SERVER=$(scripts/cups-test-server.sh start "$cups_dir"); then
    export KRD_TEST_CUPS_SERVER
    echo "CUPS for the tests: $KRD_TEST_CUPS_SERVER"
else
    unset KRD_TEST_CUPS_SERVER
    echo "CUPS for the tests: none (the printing test will skip)"
fi

# The Debian packages: built, their contents checked, their programs run (scripts/check-packages.sh).
if [ "${KRD_SKIP_PACKAGES:-0}" != 1 ]; then
    scripts/check-packages.sh build
fi

cd build
ctest --output-on-failure -j "${KRD_TEST_JOBS:-$(nproc)}" "$@"
