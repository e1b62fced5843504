#!/usr/bin/env bash
# Builds everything and runs the whole test suite: once optimised with warnings as errors, once
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)

run_suite() {
  local build=$1
  shift
  cmake -S "$root" -B "$build" "$@"
  cmake --build "$build" --parallel "$jobs"
  ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$jobs"
}

echo "== Release build, warnings as errors"
run_suite "$root/build/test-release" -DCMAKE_BUILD_TYPE=Release -DKALVORO_WERROR=ON

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "$root/build/test-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORO_WERROR=ON \
  -DKALVORO_SANITIZE=ON -DKALVORO_BUILD_BENCH=OFF
