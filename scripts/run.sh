#!/usr/bin/env bash
# Installs, builds and starts torbalo from its build folder (its program folder).
# Builds only the two programs, not the tests (scripts/test.sh builds those).
# Without a display it starts under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TORBALO_BUILD:-$here/build}
"$here/scripts/setup.sh" torbalo torbalo-grep
if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "No display: torbalo runs on an invisible Xvfb screen. Stop it with Ctrl+C here." >&2
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/torbalo" "$@"
fi
exec "$build/bin/torbalo" "$@"
