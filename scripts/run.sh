#!/usr/bin/env bash
# Builds the program and starts it. Until the window exists this starts the command-line tool,
# passing any arguments on (no arguments: its help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"
exec build/default/bin/kesta-px-cli "${@:---help}"
