#!/usr/bin/env bash
# The Windows stage: the core, the tool and the core's test suites cross-built with MinGW-w64 and
# run under Wine, and the tool on a COM port that Wine maps to the virtual adapter. Needs the
# Linux test build (build/test) for the simulator and the tool to compare with; skipped, with a
# message, on a machine without the cross-compiler, Wine or GoogleTest's source.
set -euo pipefail
cd "$(dirname "$0")/.."

wine=$(command -v wine64 || true)
[[ -n $wine ]] || { [[ -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64; }
missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=("g++-mingw-w64-x86-64-posix")
[[ -n $wine ]] || missing+=("wine64")
[[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=("googletest")
if ((${#missing[@]})); then
  echo "=== Windows stage SKIPPED: not installed: ${missing[*]} (scripts/setup.sh installs them where it can)"
  exit 0
fi
for tool in kesta-px-cli kesta-px-adapter-sim; do
  [[ -x build/test/bin/$tool ]] || { echo "Windows stage: build/test/bin/$tool is missing (run the test build first)"; exit 1; }
done

jobs=$(nproc 2>/dev/null || echo 2)
echo "=== mingw build (Windows, run under Wine)"
cmake --preset mingw
cmake --build --preset mingw -j "$jobs"

# A Wine prefix of this run's own: made once (the slowest step), removed at the end.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kesta-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINE=$wine WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=wineserver
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# One server for the whole run, its output aside: it takes the simulator's pseudo-terminal for
# its controlling terminal, and the hang-up when the simulator ends makes it list its objects.
"$wineserver" -p >/dev/null 2>&1
"$wine" wineboot --init >/dev/null 2>&1

echo "=== mingw tests under Wine"
ctest --preset mingw -j "$jobs"
bash tests/windows/tool_under_wine.sh build/mingw/bin build/test/bin
bash tests/windows/console_close_under_wine.sh build/mingw/bin build/test/bin

# The Windows installer (CPack's NSIS) of what the MinGW build installs, tried in the same prefix.
if command -v makensis >/dev/null && command -v cmark >/dev/null; then
  echo "=== Windows installer"
  rm -rf build/mingw/packages
  cpack --preset windows
  bash tests/windows/installer_under_wine.sh build/mingw/packages/kesta-px-*-win64.exe
else
  echo "=== Windows installer SKIPPED: makensis or cmark is not installed (the nsis and cmark packages)"
fi
