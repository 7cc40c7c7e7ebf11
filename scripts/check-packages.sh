#!/usr/bin/env bash
# Builds the Debian packages (cmake --build build --target package) and checks
# them without installing anything: the files each package holds, the
# dependencies dpkg-shlibdeps found, lintian (no error), the maintainer
# scripts' syntax, the unit files (systemd-analyze verify), and the programs
# extracted from the packages running a plan and a report against a
# throw-away database, through the same option files the services read.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=${1:-build}

work=$(mktemp -d /tmp/krd-packages.XXXXXX)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "check-packages: $*" >&2
    exit 1
}

cmake --build "$build" --target package >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cmake --build $build --target package failed"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb() { echo "$build/packages/$1_${version}_$arch.deb"; }

# package: the files it must hold, then the dependencies it must name.
declare -A files=(
    [krd-common]="usr/lib/krd/libkrddata.so usr/lib/krd/libkrdrpc.so usr/lib/krd/krd-with-options"
    [krd-server]="usr/bin/krd-server usr/bin/krd-db etc/krd/krd-server.conf lib/systemd/system/krd-server.service usr/share/man/man1/krd-server.1.gz usr/share/man/man1/krd-db.1.gz"
    [krd-client]="usr/bin/krd-host usr/lib/krd/libvrx.so usr/lib/krd/libdadosgerrel.so usr/lib/krd/libkrdreports.so usr/lib/krd/libkrdwidgets.so usr/lib/krd/libkrdhelp.so usr/lib/krd/modules/PKG_KRD06300.so usr/lib/krd/modules/PKG_KRD06300.title usr/share/krd/help/Krdhelp usr/share/man/man1/krd-host.1.gz"
    [krd-report]="usr/bin/krd-report lib/systemd/system/krd-report@.service lib/systemd/system/krd-report@.timer etc/krd/reports/lista-de-compras-semanal-por-filial.conf usr/share/man/man1/krd-report.1.gz"
)
declare -A depends=(
    [krd-common]="libqt6core6 libqt6sql6 libicu libsqlite3"
    [krd-server]="krd-common libpq5 libqt6network6 libqt6sql6-sqlite libqt6sql6-psql adduser"
    [krd-client]="krd-common libqt6widgets6 libqt6printsupport6 libxlsxwriter libpq5"
    [krd-report]="krd-client libqt6core6 adduser"
)
root=$work/root
mkdir -p "$root"
for package in krd-common krd-server krd-client krd-report; do
    file=$(deb "$package")
    [ -f "$file" ] || fail "no package $file"
    dpkg-deb -c "$file" | awk '{ print $6 }' | sed 's|^\./||; s|/$||' >"$work/$package.list"
    for path in ${files[$package]} "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"; do
        grep -qx "$path" "$work/$package.list" || fail "$package lacks $path"
    done
    package_depends=$(dpkg-deb -f "$file" Depends)
    for name in ${depends[$package]}; do
        [[ $package_depends == *"$name"* ]] || fail "$package does not depend on $name: $package_depends"
    done
    dpkg-deb -e "$file" "$work/control-$package"
    for script in "$work/control-$package"/{preinst,postinst,prerm,postrm}; do
        if [ -f "$script" ]; then
            sh -n "$script" || fail "$package: $(basename "$script") is not valid sh"
        fi
    done
    # The screens built for the tests only (krd_add_screen TEST_ONLY) ship nowhere.
    if grep -q 'KRD99' "$work/$package.list"; then
        fail "$package holds a test screen: $(grep 'KRD99' "$work/$package.list" | head -1)"
    fi
    dpkg-deb -x "$file" "$root"
    echo "check-packages: $package $version: $(wc -l <"$work/$package.list") entries; Depends: $package_depends"
done

if command -v lintian >/dev/null; then
    # lintian refuses to run as root without this note; its findings are what count.
    lintian --tag-display-limit 0 "$build"/packages/*_"${version}"_"$arch".deb >"$work/lintian.log" 2>&1 || true
    if grep -q '^E:' "$work/lintian.log"; then
        cat "$work/lintian.log" >&2
        fail "lintian reports errors"
    fi
    echo "check-packages: lintian: no errors ($(grep -c '^W:' "$work/lintian.log" || true) warnings)"
else
    echo "check-packages: lintian is not installed; skipped"
fi

# Every library of every program and module resolves inside the extracted tree.
for binary in "$root"/usr/bin/* "$root"/usr/lib/krd/*.so "$root"/usr/lib/krd/modules/*.so; do
    if ldd "$binary" | grep -q 'not found'; then
        ldd "$binary" >&2
        fail "$binary: a library is not found"
    fi
    case $(ldd "$binary") in
    *"$source/$build"*) fail "$binary loads a library from the build folder" ;;
    esac
done

# The unit files, pointed at the extracted tree.
units=$work/units
mkdir -p "$units"
for unit in "$root"/lib/systemd/system/*; do
    sed "s|/usr/|$root/usr/|g; s|/etc/krd/|$root/etc/krd/|g" "$unit" >"$units/$(basename "$unit")"
done
job=lista-de-compras-semanal-por-filial
if ! SYSTEMD_UNIT_PATH=$units: systemd-analyze verify --man=no krd-server.service \
    "krd-report@$job.service" "krd-report@$job.timer" >"$work/verify.log" 2>&1 \
    || [ -s "$work/verify.log" ]; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify refuses the unit files"
fi
echo "check-packages: systemd-analyze verify: the unit files pass"

# The extracted programs: a database, the server started as its service starts
# it (its option file), and a report job run as its timer runs it.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
db=$work/krd.db
"$root/usr/bin/krd-db" init --db "sqlite:$db" --demo small >"$work/krd-db.log" 2>&1 \
    || { cat "$work/krd-db.log" >&2; fail "the extracted krd-db cannot create a database"; }
sed -e "s|^db = .*|db = sqlite:$db|" -e "s|^listen = .*|listen = 127.0.0.1:0|" \
    "$root/etc/krd/krd-server.conf" >"$work/krd-server.conf"
"$root/usr/lib/krd/krd-with-options" "$work/krd-server.conf" "$root/usr/bin/krd-server" \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
address=
for _ in $(seq 1 600); do
    address=$(sed -n 's/^krd-server listening on //p' "$work/server.out")
    [ -n "$address" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$address" ] || { cat "$work/server.err" >&2; fail "the extracted krd-server did not start"; }

printf 'supervisor\n' >"$work/operator-password"
chmod 600 "$work/operator-password"
job_options() {
    cat <<EOF
db = sqlite:$db
server = $address
operator = SUPERV
branch = 0001
password-file = $work/operator-password
EOF
}
{
    job_options
    cat <<EOF
report = Consumo planejado por filial e prato
from = 02/03/2026
to = 08/03/2026
out = $work/out/consumo-{data}.pdf
EOF
} >"$work/by-hand.conf"
mkdir -p "$work/out"
"$root/usr/lib/krd/krd-with-options" "$work/by-hand.conf" "$root/usr/bin/krd-report" \
    >"$work/report.log" 2>&1 || { cat "$work/report.log" >&2; fail "the extracted krd-report failed"; }
report=$work/out/consumo-$(date +%Y-%m-%d).pdf
[ "$(head -c 4 "$report" 2>/dev/null)" = "%PDF" ] || fail "krd-report wrote no PDF at $report"
echo "check-packages: the extracted krd-server and krd-report wrote a plan's report ($(stat -c %s "$report") bytes)"

# The example job, with this run's database, server and folders.
if "$root/usr/bin/krd-report" --help 2>/dev/null | grep -q -- '--per-branch'; then
    {
        job_options
        grep -Ev '^(db|server|operator|branch|password-file|out) *=' "$root/etc/krd/reports/$job.conf"
        echo "out = $work/weekly/lista-de-compras-{filial}-{data}.xlsx"
    } >"$work/$job.conf"
    mkdir -p "$work/weekly"
    "$root/usr/lib/krd/krd-with-options" "$work/$job.conf" "$root/usr/bin/krd-report" \
        >"$work/weekly.log" 2>&1 || { cat "$work/weekly.log" >&2; fail "the example job failed"; }
    branches=$(python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM FILIOPER WHERE CDOPERADOR = ?", ("SUPERV",)).fetchone()[0])' "$db")
    written=$(find "$work/weekly" -name "lista-de-compras-*-$(date +%Y-%m-%d).xlsx" | wc -l)
    [ "$written" -eq "$branches" ] || fail "the example job wrote $written files for $branches branches"
    echo "check-packages: the example job wrote one file per branch ($written)"
else
    echo "check-packages: krd-report has no --per-branch yet; the example job was not run"
fi

kill "$server_pid"
wait "$server_pid" || fail "the extracted krd-server did not stop cleanly"
server_pid=
echo "check-packages: all checks passed"
