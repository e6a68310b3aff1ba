#!/usr/bin/env bash
# Installs every Debian package that building, running, testing,
# benchmarking and packaging Kestrova needs. Safe to run again: it installs
# only what is missing, and it fetches nothing outside the Debian package
# archive.
#
#   scripts/install-deps.sh           the Linux build, its tests and tools
#   scripts/install-deps.sh windows   the Windows cross build of the platform
#                                     layer and Wine to run its tests
set -euo pipefail

case "${1:-}" in
  "")
    packages=(
      build-essential cmake ninja-build pkg-config clang-format
      qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
      libsqlite3-dev sqlite3 libspdlog-dev libfmt-dev libssl-dev nlohmann-json3-dev
      libgtest-dev libgmock-dev
      dpkg-dev file fakeroot lintian appstream man-db groff-base bash-completion
      xvfb xauth imagemagick x11-utils xdotool trayer
      qt6-qpa-plugins fonts-dejavu-core fonts-noto-color-emoji
      rsync time util-linux ccache openssl desktop-file-utils
      exfat-fuse exfatprogs fonts-noto-mono
      python3 tzdata
      dbus-daemon
      qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    )
    ;;
  windows)
    # MinGW-w64 with the posix thread model (std::thread), GoogleTest's
    # sources to build for Windows, and Wine without a display.
    packages=(
      cmake ninja-build ccache util-linux
      g++-mingw-w64-x86-64-posix googletest wine64
    )
    ;;
  *)
    echo "usage: $0 [windows]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
