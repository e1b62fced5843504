#!/usr/bin/env bash
# Builds everything and runs the whole test suite: once optimised with warnings as errors, once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes each libFuzzer target for
# a minute.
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

echo "== Debian package"
release="$root/build/test-release"
(cd "$release" && rm -f kalvoro_*.deb && cpack -G DEB >/dev/null)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$release"/kalvoro_*.deb "$unpacked"
for file in usr/bin/kalvoro usr/bin/kalvoro-headless usr/share/applications/kalvoro.desktop \
  usr/share/icons/hicolor/32x32/apps/kalvoro.png; do
  [[ -e "$unpacked/$file" ]] || { echo "the package lacks $file"; exit 1; }
done
answer=$(printf 'eval 6*7\n' | "$unpacked/usr/bin/kalvoro-headless")
[[ "$answer" == '{"kind":"Double","text":"42"}' ]] || { echo "packaged runner: $answer"; exit 1; }
echo "package: 1 passed, 0 failed"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "$root/build/test-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORO_WERROR=ON \
  -DKALVORO_SANITIZE=ON -DKALVORO_BUILD_BENCH=OFF

echo "== Fuzzing, 60 seconds a target"
fuzz="$root/build/fuzz"
CXX=clang++ cmake -S "$root" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORO_WERROR=ON \
  -DKALVORO_BUILD_FUZZ=ON -DKALVORO_BUILD_QT=OFF -DKALVORO_BUILD_TESTS=OFF -DKALVORO_BUILD_BENCH=OFF
cmake --build "$fuzz" --parallel "$jobs"
targets=(evaluate settings_reader key_stream)
pids=()
for target in "${targets[@]}"; do
  seeds="$root/fuzz/corpus/$target"
  work="$fuzz/corpus/$target"
  mkdir -p "$work" "$fuzz/findings"
  # New inputs go into the work folder; the seeds in the repository stay as they are.
  "$fuzz/fuzz/${target}_fuzz" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$fuzz/findings/${target}-" -print_final_stats=1 "$work" "$seeds" \
    >"$fuzz/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
passed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 40 "$fuzz/${targets[$i]}.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
