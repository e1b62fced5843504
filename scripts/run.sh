#!/usr/bin/env bash
# Builds the calculator and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALVORO_BUILD_TESTS=OFF \
  -DKALVORO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kalvoro kalvoro-headless
exec "$build/src/kalvoro" "$@"
