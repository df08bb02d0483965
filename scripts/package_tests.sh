#!/usr/bin/env bash
# The package stage: the Debian package made by CPack from the test build's programs, checked by
# lintian, desktop-file-validate and appstreamcli, installed with apt-get and tried from /usr/bin
# (the tool, the window offscreen, the message to a user outside "dialout", the man page), then
# removed, leaving nothing behind. Skipped, with a message, where a packaging tool is missing.
# (The Windows installer is tried in the Windows stage, which has the MinGW build and Wine.)
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in cpack lintian desktop-file-validate appstreamcli help2man rsvg-convert cmark dpkg-shlibdeps man; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "=== package stage SKIPPED: not installed: ${missing[*]} (scripts/setup.sh installs them where it can)"
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "=== package stage SKIPPED: installing the package needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' kesta-px 2>/dev/null | grep -q "install ok installed"; then
  echo "=== package stage SKIPPED: a kesta-px package is already installed on this machine"
  exit 0
fi

echo "=== package build (Debian package from build/test)"
# The test build holds the programs; only the generated installed files are made here.
cmake --preset test >/dev/null
cmake --build --preset test -j 2 --target kesta-px-cli kesta-px kesta-px-adapter-sim kesta_installed_files kesta_guide
rm -rf build/test/packages
(cd build/test && cpack -G DEB -B packages)
version=$(sed -n 's/^#define KESTA_VERSION "\(.*\)"/\1/p' build/test/generated/kesta_version.h)
deb=build/test/packages/kesta-px_${version}_amd64.deb
[[ -f $deb ]] || { echo "package stage: $deb was not made"; exit 1; }

echo "=== lintian, desktop-file-validate, appstreamcli"
lintian --fail-on error "$deb"
desktop-file-validate data/kesta-px.desktop
appstreamcli validate --no-net --pedantic data/kesta-px.metainfo.xml

bash tests/packaging/deb_install.sh "$deb" "$version"
