#!/usr/bin/env bash
# Installs what is missing, refuses formatting drift, builds into build/, starts what the tests need
# (a throw-away PostgreSQL server on loopback) and runs every test under the
# offscreen platform. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

pg_dir=$(mktemp -d /tmp/krd-pg.XXXXXX)
cleanup() { "$root/scripts/pg-test-server.sh" stop "$pg_dir"; rm -rf "$pg_dir"; }
trap cleanup EXIT
KRD_TEST_PG_URL=$(scripts/pg-test-server.sh start "$pg_dir")
export KRD_TEST_PG_URL
echo "PostgreSQL for the tests: $KRD_TEST_PG_URL"

cd build
ctest --output-on-failure -j "${KRD_TEST_JOBS:-$(nproc)}" "$@"
