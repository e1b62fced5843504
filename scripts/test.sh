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
deb=$(echo "$release"/kalvoro_*.deb)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
app_id=io.github.kalvoro.Kalvoro
icon_sizes=(16 22 24 32 48 64 128 256)
checks=0
passed() { checks=$((checks + 1)); }

# lintian runs as root in containers and says so on standard error; only its findings count.
lintian --fail-on error,warning "$deb" 2> >(grep -v "running with root privileges" >&2) ||
  { echo "lintian found errors or warnings in $(basename "$deb")"; exit 1; }
passed

files=(usr/bin/kalvoro usr/bin/kalvoro-headless
  usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/kalvoro.1.gz usr/share/man/man1/kalvoro-headless.1.gz
  usr/share/doc/kalvoro/copyright usr/share/doc/kalvoro/changelog.Debian.gz)
for size in "${icon_sizes[@]}"; do
  files+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${files[@]}"; do
  [[ -e "$unpacked/$file" ]] || { echo "the package lacks $file"; exit 1; }
done
passed

# Each PNG is as large as the folder it lies in says: width and height are the big-endian words
# at bytes 16 and 20 of the header.
for size in "${icon_sizes[@]}"; do
  png="$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  read -r -a header < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
  height=$(((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7]))
  [[ "$width x $height" == "$size x $size" ]] ||
    { echo "the ${size}x${size} icon is $width x $height"; exit 1; }
done
passed

appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml"; exit 1; }
passed

# desktop-file-validate fails only on errors; its warnings count here too, its hints do not.
findings=$(desktop-file-validate "$unpacked/usr/share/applications/$app_id.desktop" 2>&1 |
  grep -v ": hint: " || true)
[[ -z "$findings" ]] || { echo "$findings"; exit 1; }
passed

answer=$(printf 'eval 6*7\n' | "$unpacked/usr/bin/kalvoro-headless")
[[ "$answer" == '{"kind":"Double","text":"42"}' ]] || { echo "packaged runner: $answer"; exit 1; }
passed
echo "package: $checks passed, 0 failed"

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
