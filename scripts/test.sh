#!/usr/bin/env bash
# Installs, builds and runs every test (offscreen, no display needed).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TORBALO_BUILD:-$here/build}
"$here/scripts/setup.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
