#!/usr/bin/env bash
# Builds the program and starts its window, build/default/bin/kesta-px, passing any arguments on.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the window is started inside
# xvfb-run when that is installed, so that the program still comes up (for a smoke test);
# otherwise it is started as it is and Qt reports that it has no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a build/default/bin/kesta-px "$@"
fi
exec build/default/bin/kesta-px "$@"
