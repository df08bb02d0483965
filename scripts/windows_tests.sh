#!/usr/bin/env bash
# The Windows stage: the core, the tool, the history, the window and their test suites cross-built
# with MinGW-w64 and run under Wine; the tool on a COM port that Wine maps to the virtual adapter;
# the window on a virtual screen beside the Linux one. Needs the Linux test build (build/test) for
# the simulator and the programs to compare with; skipped, with a message, on a machine without the
# cross-compiler, Wine or GoogleTest's source. The window needs Qt for MinGW: the tarball named by
# KESTA_QT_MINGW_SDK, else the one in ../shared/qt6-mingw; without it the window is left out, said so.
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

if [[ -z ${KESTA_QT_MINGW_SDK:-} ]]; then
  for folder in ../shared/qt6-mingw /work/shared/qt6-mingw; do
    sdk=$(find "$folder" -maxdepth 1 -name 'qt6-base-*-x86_64-w64-mingw32.tar.xz' 2>/dev/null | sort | tail -n1 || true)
    [[ -n $sdk ]] && { export KESTA_QT_MINGW_SDK=$(realpath "$sdk"); break; }
  done
fi
if [[ -n ${KESTA_QT_MINGW_SDK:-} ]]; then
  echo "=== Qt for MinGW: $KESTA_QT_MINGW_SDK"
else
  echo "=== Windows stage: no Qt for MinGW (KESTA_QT_MINGW_SDK): the window is left out of it"
fi

# SQLite, libpq and Qt Test for Windows, made once and kept in the build folder.
echo "=== Windows libraries (build/mingw/deps)"
scripts/windows_deps.sh build/mingw/deps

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
# A sound card that plays into nothing (ALSA's null device as the default output), so that
# PlaySound plays the program's wave files to their end on a machine without audio.
sound_home=$WINEPREFIX/sound-home
mkdir -p "$sound_home"
printf 'pcm.!default {\n  type null\n}\nctl.!default {\n  type hw\n  card 0\n}\n' >"$sound_home/.asoundrc"
# Fonts for the window's offscreen suite, which on Windows reads them from a folder.
KESTA_TEST_FONT_DIR=$("$wine" winepath -w /usr/share/fonts/truetype/dejavu 2>/dev/null)
export KESTA_TEST_FONT_DIR
HOME=$sound_home ctest --preset mingw -j "$jobs"
bash tests/windows/tool_under_wine.sh build/mingw/bin build/test/bin
bash tests/windows/console_close_under_wine.sh build/mingw/bin build/test/bin
if [[ -f build/mingw/bin/kesta-px.exe ]]; then
  [[ -x build/test/bin/kesta-px ]] || { echo "Windows stage: build/test/bin/kesta-px is missing"; exit 1; }
  # Its screenshots (and the screen of a failure) in build/mingw/shots.
  mkdir -p build/mingw/shots
  bash tests/windows/window_under_wine.sh build/mingw/bin build/test/bin build/mingw/shots
fi

# The Windows installer (CPack's NSIS) of what the MinGW build installs, tried in the same prefix.
if command -v makensis >/dev/null && command -v cmark >/dev/null; then
  echo "=== Windows installer"
  rm -rf build/mingw/packages
  cpack --preset windows
  bash tests/windows/installer_under_wine.sh build/mingw/packages/kesta-px-*-win64.exe
else
  echo "=== Windows installer SKIPPED: makensis or cmark is not installed (the nsis and cmark packages)"
fi
