#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n
  # The history: SQLite and zlib, used by the core without Qt.
  libsqlite3-dev zlib1g-dev
  # The report's print preview and PDF output: Qt Print Support.
  libqt6printsupport6
  # The team's history server: libpq for the program, and the server the tests start themselves
  # (openssl makes the certificates of its TLS test).
  libpq-dev postgresql openssl
  # The terminal-encoding tests make a CP1251 locale with localedef from its sources.
  locales
  # The window keeps the server password in the desktop's secret store.
  qtkeychain-qt6-dev
  # The placing sounds: Qt Multimedia, and GStreamer's elements and audio outputs that its
  # Qt 6.4 backend plays through.
  qt6-multimedia-dev libqt6multimedia6
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-pulseaudio
  # The fuzz targets of scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
  clang-14 libclang-rt-14-dev
  # Looking at the window without a desktop: a virtual screen, a window manager, driving it by
  # keyboard and mouse, and screenshots.
  xvfb openbox xdotool x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The package stage (scripts/package_tests.sh) and the Windows installer: CPack's tools, the
# checkers, the makers of the man pages, icons and the guide's page, NSIS; and the screenshots'
# shrinking (scripts/screenshots.sh). Without them those parts are skipped, so a failure here is
# only reported.
packaging_packages=(lintian desktop-file-utils appstream librsvg2-bin help2man cmark man-db bash-completion
  nsis pngquant xclip)
packaging_missing=()
for p in "${packaging_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || packaging_missing+=("$p")
done
if ((${#packaging_missing[@]})); then
  echo "Installing for the package stage: ${packaging_missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  [[ -n ${updated:-} ]] || { "${sudo_cmd[@]}" apt-get update -qq || true; updated=1; }
  if ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${packaging_missing[@]}"; then
    echo "Could not install ${packaging_missing[*]}: the package stage of the tests will be skipped."
  fi
fi

# The Windows stage of the tests (scripts/windows_tests.sh): the MinGW-w64 cross-compiler, Wine
# and GoogleTest's source; zlib for MinGW, and what scripts/windows_deps.sh makes SQLite's
# amalgamation and libpq with (Tcl, Debian's source tools); the program's icon drawn from its
# SVG. Not every machine can install them (Wine wants i386 multiarch on some); without them that
# stage is skipped, so a failure here is only reported.
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest libz-mingw-w64-dev tcl dpkg-dev bzip2 librsvg2-bin fonts-dejavu-core)
windows_missing=()
for p in "${windows_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || windows_missing+=("$p")
done
if ((${#windows_missing[@]})); then
  echo "Installing for the Windows stage: ${windows_missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  [[ -n ${updated:-} ]] || "${sudo_cmd[@]}" apt-get update -qq || true
  if ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${windows_missing[@]}"; then
    echo "Could not install ${windows_missing[*]}: the Windows stage of the tests will be skipped."
  fi
fi
