#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-test/ and runs every test headless, with settings in a temporary folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build-test"
jobs=${MIRELVA_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRELVA_SANITIZE=ON
cmake --build "$build" --parallel "$jobs"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export QT_QPA_PLATFORM=offscreen
export HOME="$home" XDG_CONFIG_HOME="$home/config"
cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
