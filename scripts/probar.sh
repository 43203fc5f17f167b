#!/usr/bin/env bash
# Installs what the build and the tests need, checks the sources' formatting, builds everything
# and runs every test: the unit tests, the end-to-end tests under Xvfb and weston with the real
# WebKitGTK, and the package checks; then all of them once more against a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, where a scenario also fails on any sanitizer
# report, a leak of the program's included.
#
#   scripts/probar.sh                      everything
#   scripts/probar.sh --sin-sanitizadores  everything but the sanitized build and its run
set -euo pipefail
sanitizadores=si
case "${1:-}" in
  "") ;;
  --sin-sanitizadores) sanitizadores=no ;;
  *)
    echo "probar.sh: unknown option $1 (the one option is --sin-sanitizadores)" >&2
    exit 2
    ;;
esac
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/install-test-deps.sh"
nucleos=$(nproc)
paralelo=$(( nucleos > 8 ? 8 : nucleos ))

cd "$raiz"
./scripts/comprobar-formato.sh
cmake --preset default -DVELMOR_TESTS=ON >/dev/null
cmake --build build -j "$nucleos"
(cd build && ctest --output-on-failure -j "$paralelo" --timeout 900)

[ "$sanitizadores" = si ] || exit 0
cmake --preset asan >/dev/null
cmake --build build-asan -j "$nucleos"
ctest --preset asan -j "$paralelo"
