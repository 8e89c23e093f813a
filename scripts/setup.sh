#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds.
# Safe to run again: installed packages are skipped, the build is incremental.
# With target names it builds only those (and what they need); without, everything.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TORBALO_BUILD:-$here/build}

# dpkg-dev, desktop-file-utils, appstream: the Debian package and its checks.
# fonts-vlgothic: Japanese faces that draw U+005C as a backslash (the IPA
# faces draw a yen sign); fonts-ipafont-gothic stands in where it is missing.
packages=(cmake ninja-build g++ pkg-config libpcre2-dev qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
          qt5-image-formats-plugins xvfb xauth fonts-vlgothic fonts-ipafont-gothic qttranslations5-l10n
          dpkg-dev desktop-file-utils appstream)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if (($#)); then
    cmake --build "$build" -j "$(nproc)" --target "$@"
else
    cmake --build "$build" -j "$(nproc)"
fi
