#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (Ninja, all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build_type=${KRD_BUILD_TYPE:-RelWithDebInfo}
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
fi
cmake --build build -j "$(nproc)"
