#!/usr/bin/env bash
# Installs, builds and starts torbalo from its build folder (its program folder).
# Without a display it starts under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TORBALO_BUILD:-$here/build}
"$here/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/torbalo" "$@"
fi
exec "$build/bin/torbalo" "$@"
