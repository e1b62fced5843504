#!/usr/bin/env bash
# Builds the calculator with the default preset (build/default) and starts it; arguments go to
# the program. Installs only what building and running need, never the test tools.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"

cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" --target kalvoro kalvoro-headless
exec "$root/build/default/src/kalvoro" "$@"
