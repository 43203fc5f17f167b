#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs every test: the unit
# tests, the end-to-end tests under Xvfb with the real WebKitGTK, and the package checks.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/install-test-deps.sh"
cmake --preset default -S "$raiz" -DVELMOR_TESTS=ON >/dev/null
cmake --build "$raiz/build" -j "$(nproc)"
cd "$raiz/build"
ctest --output-on-failure -j "$(( $(nproc) > 8 ? 8 : $(nproc) ))" --timeout 600
