#!/usr/bin/env bash
# Refuses formatting drift: every tracked C++ file must match the root
# .clang-format as applied by the clang-format that install-deps.sh installs.
# Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# One clang-format run over all files; its diagnostics name each drifting file.
mapfile -t drift < <(git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run 2>&1 \
    | sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)

if [ ${#drift[@]} -ne 0 ]; then
    echo "check-format: these files differ from .clang-format ($(clang-format --version)):" >&2
    printf '  %s\n' "${drift[@]}" >&2
    echo "Fix with: clang-format -i FILE..." >&2
    exit 1
fi
