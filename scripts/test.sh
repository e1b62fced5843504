#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the format check, the suite optimised with
# warnings as errors and clang-tidy beside it, a parent project that adds the tree with
# add_subdirectory, the Debian package, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the core and its tests cross-built for Windows and run under wine,
# the core and its tests with clang and libc++, and a minute of fuzzing for each libFuzzer target.
# The configurations are the presets in CMakePresets.json. Each stage prints how long it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" --test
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
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs"

# clang-tidy needs only the release build's compile commands, so it runs beside the release suite
# and the parent project instead of after them, at a lower priority, so that the window tests,
# which wait against timeouts, keep the processors. It has a process group of its own, ended if
# the script stops first.
mapfile -t core_sources < <(git ls-files 'src/*.cpp')
tidy_log="$root/build/test-tidy.log"
setsid bash -c 'start=$SECONDS
  status=0
  nice -n 10 run-clang-tidy-14 -p build/test-release -j "$1" -quiet "${@:3}" >"$2" 2>&1 || status=$?
  echo "$((SECONDS - start))" >"$2.seconds"
  exit "$status"' clang-tidy "$jobs" "$tidy_log" "${core_sources[@]/#/$root/}" &
tidy_pid=$!
trap 'kill -- "-$tidy_pid" 2>/dev/null || true' EXIT

stage "Release suite (clang-tidy beside it)"
ctest --preset release --parallel "$jobs"

stage "The core in another project (add_subdirectory)"
# tests/subproject sets no C++ standard and uses CTest: the core must build and evaluate there, and
# with the Qt layer on too, the tree must register no tests and bring no package of its own.
parent="$root/build/test-subproject"
rm -rf "$parent" "$parent-qt"
cmake -S tests/subproject -B "$parent" -DKALVORO_BUILD_QT=OFF >/dev/null
cmake --build "$parent" --parallel "$jobs"
ctest --test-dir "$parent" --output-on-failure
cmake -S tests/subproject -B "$parent-qt" >/dev/null
for tree in "$parent" "$parent-qt"; do
  [[ ! -e "$tree/CPackConfig.cmake" ]] || { echo "$tree: the tree included CPack"; exit 1; }
  registered=$(ctest --test-dir "$tree" -N | sed -n 's/^Total Tests: //p')
  [[ "$registered" == 1 ]] || { echo "$tree: $registered tests, not only the parent's"; exit 1; }
  grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$tree/CMakeCache.txt" ||
    { echo "$tree: the tree set a build type"; exit 1; }
done
echo "subproject: built and ran core-only, configured with Qt; no tests, package or build type"

stage "clang-tidy (clang-tidy-14, release configuration): the rest of its run"
tidy_status=0
wait "$tidy_pid" || tidy_status=$?
trap - EXIT
echo "clang-tidy ran for $(cat "$tidy_log.seconds") s"
((tidy_status == 0)) || {
  grep -E "(error|warning):" "$tidy_log" | sort -u
  echo "clang-tidy found problems"
  exit 1
}
echo "clang-tidy: ${#core_sources[@]} files clean"

stage "Debian package"
release="$root/build/test-release"
(cd "$release" && rm -f kalvoro_*.deb && cpack -G DEB >/dev/null)
deb=$(echo "$release"/kalvoro_*.deb)
unpacked=$(mktemp -d)
plain=$(mktemp -d)
trap 'rm -rf "$unpacked" "$plain"' EXIT
dpkg-deb -x "$deb" "$unpacked"
app_id=io.github.kalvoro.Kalvoro
icon_sizes=(16 22 24 32 48 64 128 256)
checks=0
passed() { checks=$((checks + 1)); }

# lintian runs as root in containers and says so on standard error; only its findings count.
# Pedantic and informational tags are shown as well, and a hardening tag among them fails.
findings=$(lintian --pedantic -I --fail-on error,warning "$deb" \
  2> >(grep -v "running with root privileges" >&2)) ||
  { echo "$findings"; echo "lintian found errors or warnings in $(basename "$deb")"; exit 1; }
[[ -z "$findings" ]] || echo "$findings"
if grep -q "^.: kalvoro: hardening-" <<<"$findings"; then
  echo "lintian: a binary of $(basename "$deb") lacks hardening"
  exit 1
fi
passed

files=(usr/bin/kalvoro usr/bin/kalvoro-headless
  usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/kalvoro.1.gz usr/share/man/man1/kalvoro-headless.1.gz
  usr/share/doc/kalvoro/copyright usr/share/doc/kalvoro/changelog.Debian.gz
  usr/share/lintian/overrides/kalvoro)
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

# A plain install lays down what the package holds except the files only a Debian package has.
DESTDIR="$plain" cmake --install "$release" --prefix /usr >/dev/null
debian_only=$'./usr/share/doc/kalvoro/changelog.Debian.gz\n./usr/share/lintian/overrides/kalvoro'
extra=$(comm -23 <(cd "$unpacked" && find . -type f | sort) <(cd "$plain" && find . -type f | sort))
missing=$(comm -13 <(cd "$unpacked" && find . -type f | sort) <(cd "$plain" && find . -type f | sort))
[[ "$extra" == "$debian_only" && -z "$missing" ]] ||
  { echo "only in the package: ${extra:-nothing}; only in a plain install: ${missing:-nothing}"; exit 1; }
passed

# The version of project() is the package's, the programs', the metadata's release and the
# manual pages' title.
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
for program in kalvoro kalvoro-headless; do
  said=$(QT_QPA_PLATFORM=offscreen "$unpacked/usr/bin/$program" --version)
  [[ "$said" == "$program $upstream" ]] || { echo "$program --version: $said"; exit 1; }
done
grep -q "<release version=\"$upstream\"" "$unpacked/usr/share/metainfo/$app_id.metainfo.xml" ||
  { echo "the metainfo's release is not $upstream"; exit 1; }
for page in kalvoro kalvoro-headless; do
  title=$(zcat "$unpacked/usr/share/man/man1/$page.1.gz" | sed -n 1p)
  [[ "$title" == *"\"Kalvoro $upstream\""* ]] || { echo "$page(1) is titled: $title"; exit 1; }
done
entry=$(zcat "$unpacked/usr/share/doc/kalvoro/changelog.Debian.gz" | sed -n 1p)
[[ "$entry" == "kalvoro ($version) "* ]] || { echo "changelog.Debian starts: $entry"; exit 1; }
passed

answer=$(printf 'eval 6*7\n' | "$unpacked/usr/bin/kalvoro-headless")
[[ "$answer" == '{"kind":"Double","text":"42"}' ]] || { echo "packaged runner: $answer"; exit 1; }
passed
echo "package: $checks passed, 0 failed"

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
run_preset sanitize

stage "Windows cross build (mingw-w64), tests under wine"
run_preset mingw

stage "Core with clang and libc++"
run_preset libcxx

stage "Fuzzing, 60 seconds a target"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$jobs"
fuzz="$root/build/test-fuzz"
targets=(evaluate settings_reader key_stream double_from_chars)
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
