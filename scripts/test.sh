#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the format and clang-tidy checks, the suite
# optimised with warnings as errors, the Debian package, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the core and its tests cross-built for Windows and run under wine,
# and a minute of fuzzing for each libFuzzer target. The configurations are the presets in
# CMakePresets.json. Each stage prints how long it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
jobs=$(nproc)

stage_name=""
stage_start=0
stage() {
  finish_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $stage_name"
}
finish_stage() {
  if [[ -n "$stage_name" ]]; then
    echo "-- $stage_name: $((SECONDS - stage_start)) s"
  fi
}

run_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" --parallel "$jobs"
  ctest --preset "$1" --parallel "$jobs"
}

stage "Format (clang-format-14)"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format-14 --dry-run --Werror "${sources[@]}"
echo "format: ${#sources[@]} files clean"

stage "Release build, warnings as errors"
run_preset release

stage "clang-tidy (clang-tidy-14, release configuration)"
mapfile -t core_sources < <(git ls-files 'src/*.cpp')
run-clang-tidy-14 -p build/test-release -j "$jobs" -quiet "${core_sources[@]/#/$root/}" >build/test-tidy.log 2>&1 || {
  grep -E "(error|warning):" build/test-tidy.log | sort -u
  echo "clang-tidy found problems"
  exit 1
}
echo "clang-tidy: ${#core_sources[@]} files clean"

stage "Debian package"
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

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
run_preset sanitize

stage "Windows cross build (mingw-w64), tests under wine"
run_preset mingw

stage "Fuzzing, 60 seconds a target"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs"
fuzz="$root/build/test-fuzz"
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
finish_stage
