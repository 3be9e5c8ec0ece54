#!/usr/bin/env bash
# Installs the Debian packages that are missing: for building and running the program with
# "run" (./run.sh), for building its Debian package as well with "package"
# (scripts/package.sh), and for the tests, the package check and the fuzzing as well otherwise
# (./test.sh). A clean Debian 12 has none of them, not even make.
set -euo pipefail

packages=(
  cmake make g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libgl-dev qt6-qpa-plugins
  qt6-tools-dev qt6-l10n-tools
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libavdevice-dev libavfilter-dev libavcodec-extra
  libuchardet-dev fonts-dejavu-core fonts-dejavu-extra libebur128-dev libass-dev
)
mode=${1:-test}
if [ "$mode" != run ]; then
  packages+=(dpkg-dev file)
fi
if [ "$mode" = test ]; then
  packages+=(
    libgtest-dev
    mediainfo xvfb xauth
    desktop-file-utils appstream man-db lintian
    clang libclang-rt-14-dev
    dbus-daemon libxcb1-dev
    debootstrap
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
