#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing (and needs no network) when they are all there already.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
    qt6-translations-l10n
    zlib1g-dev libsqlite3-dev libpq-dev
    xvfb xauth x11-apps x11-utils fonts-dejavu-core fonts-liberation
    postgresql poppler-utils qpdf imagemagick
    haproxy openssl iproute2
    libicu-dev libxlsxwriter-dev python3-openpyxl libreoffice-calc-nogui
    cups printer-driver-cups-pdf
    python3-jsonrpclib-pelix
    dpkg-dev help2man lintian systemd
)
# The JSON-RPC client tests also speak through an npm package (installed by
# the test into the build folder from tests/server/clients/package-lock.json).
if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
