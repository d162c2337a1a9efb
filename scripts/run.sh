#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

jobs=${MIRELVA_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMIRELVA_BUILD_TESTS=OFF -DMIRELVA_BUILD_BENCH=OFF
cmake --build "$root/build" --parallel "$jobs" --target mirelva raverad kestnam mirelva_i18n
exec "$root/build/bin/mirelva" "$@"
