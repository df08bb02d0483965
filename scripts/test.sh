#!/usr/bin/env bash
# Builds and runs every test: the optimised test build, then the sanitizer build, then the
# Debian package from the test build, then the Windows cross-build and its installer under Wine,
# each of the last two where its packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for preset in test asan; do
  echo "=== ${preset} build"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

scripts/package_tests.sh
scripts/windows_tests.sh
