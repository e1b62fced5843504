#!/usr/bin/env bash
# Installs the Debian packages that building and running the calculator need, and with --test
# also those that the whole test command and the benchmarks need. Only packages that are missing
# are installed: with apt-get as root, else through sudo.
set -euo pipefail

usage() {
  echo "usage: $(basename "$0") [--test]" >&2
  echo "  --test  also what scripts/test.sh and the benchmarks need" >&2
}

with_tests=false
for argument in "$@"; do
  case "$argument" in
    --test) with_tests=true ;;
    -h | --help) usage; exit 0 ;;
    *) usage; exit 2 ;;
  esac
done

packages=(
  # the compiler and the build tools; Qt 6's widgets, which bring the OpenGL headers its CMake
  # files look for, and the X11 platform plugin
  cmake g++ make qt6-base-dev
  # the screen's font
  fonts-vlgothic
)
if $with_tests; then
  packages+=(
    # the suites and the benchmarks; the Windows build compiles GoogleTest from its sources
    libgtest-dev googletest libbenchmark-dev python3
    # the settings store's tests: failing system calls, and setpriv to read as another user
    strace util-linux
    # the real window under an X server of its own, with and without a window manager, and the
    # helper that watches it over xcb
    xvfb xdotool xclip openbox wmctrl libxcb1-dev
    # the real window under Wayland: weston nested in that X server, and Qt's Wayland platform
    weston qt6-wayland
    # the window repaint bench: what the window draws, through X DAMAGE, for keys sent by XTEST
    libxcb-damage0-dev libxcb-xtest0-dev
    # the window read over AT-SPI, on a D-Bus session of its own
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # format and static checks
    clang-format-14 clang-tidy-14
    # fuzzing, and the core built with clang against libc++
    clang libclang-rt-14-dev libc++-dev libc++abi-dev
    # the core cross-built for Windows and run under wine
    g++-mingw-w64-x86-64-posix wine wine64
    # the package check: the package itself, its AppStream metadata and its desktop entry
    dpkg-dev lintian appstream desktop-file-utils
  )
fi

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "$(basename "$0"): needs Debian or Ubuntu (dpkg-query and apt-get); install these" \
    "yourself: ${packages[*]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "$(basename "$0"): missing packages: ${missing[*]}" >&2
  echo "$(basename "$0"): installing them needs root or sudo, and this user has neither;" \
    "install them as root, then run this again" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
# sudo passes no environment of the caller's on.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "${missing[@]}"
