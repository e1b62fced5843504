#!/usr/bin/env bash
# Installs the Debian packages that building and the whole test command need, only when some are
# missing.
set -euo pipefail

packages=(
  # building
  cmake g++ make qt6-base-dev libgl-dev libxcb1-dev fonts-vlgothic fonts-ipafont-gothic
  # tests and benchmarks
  libgtest-dev googletest libbenchmark-dev python3
  # the settings store's tests: failing system calls, and setpriv to read as another user
  strace util-linux
  # the real window under an X server of its own, with and without a window manager
  xvfb xdotool xclip openbox wmctrl
  # the window repaint bench: what the window draws, through X DAMAGE, for keys sent by XTEST
  libxcb-damage0-dev libxcb-xtest0-dev
  # the window read over AT-SPI, on a D-Bus session of its own
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # format and static checks
  clang-format-14 clang-tidy-14
  # fuzzing
  clang libclang-rt-14-dev
  # the core cross-built for Windows and run under wine
  g++-mingw-w64-x86-64-posix wine wine64
  # the package check: the package itself, its AppStream metadata and its desktop entry
  dpkg-dev lintian appstream desktop-file-utils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
