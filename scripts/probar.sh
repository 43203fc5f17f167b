#!/usr/bin/env bash
# Installs what the build and the tests need, checks the sources' formatting, builds everything
# and runs every test: the unit tests, the end-to-end tests under Xvfb and weston with the real
# WebKitGTK, and the package checks; then all of them once more against a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, where a scenario also fails on any sanitizer
# report, a leak of the program's included.
#
#   scripts/probar.sh                      everything
#   scripts/probar.sh --sin-sanitizadores  everything but the sanitized build and its run
#   scripts/probar.sh --debian 13          the same on Debian 13 (or 12): when this machine runs
#                                          another release, inside a system of that release made
#                                          and kept by scripts/sistema-debian.sh (about 2 GB)
set -euo pipefail
sanitizadores=si
debian=""
opciones=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sin-sanitizadores)
      sanitizadores=no
      opciones+=("$1")
      ;;
    --debian)
      debian=${2:-}
      case "$debian" in
        12 | 13) ;;
        *)
          echo "probar.sh: --debian takes 12 or 13 (got '${debian}')" >&2
          exit 2
          ;;
      esac
      shift
      ;;
    *)
      echo "probar.sh: unknown option $1 (the options are --sin-sanitizadores and --debian 12|13)" >&2
      exit 2
      ;;
  esac
  shift
done
raiz=$(cd "$(dirname "$0")/.." && pwd)
propia=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [ -n "$debian" ] && [ "$debian" != "$propia" ]; then
  exec "$raiz/scripts/sistema-debian.sh" "$debian" ./scripts/probar.sh "${opciones[@]}"
fi
otra=13
[ "$propia" != 13 ] || otra=12
"$raiz/scripts/install-test-deps.sh"
nucleos=$(nproc)
paralelo=$(( nucleos > 8 ? 8 : nucleos ))

cd "$raiz"
# The sources are formatted as Debian 12's clang-format (14) writes them; Debian 13's (19)
# breaks some lines otherwise, so the one format is checked on Debian 12 alone.
if [ "$propia" = 12 ]; then
  ./scripts/comprobar-formato.sh
else
  echo "probar.sh: the sources' formatting is checked on Debian 12 (clang-format 14), not here"
fi
cmake --preset default -DVELMOR_TESTS=ON >/dev/null
cmake --build build -j "$nucleos"
(cd build && ctest --output-on-failure -j "$paralelo" --timeout 900)

if [ "$sanitizadores" = si ]; then
  cmake --preset asan >/dev/null
  cmake --build build-asan -j "$nucleos"
  ctest --preset asan -j "$paralelo"
fi
echo "probar.sh: every test passed on Debian ${propia:-?}; the other release: ./scripts/probar.sh --debian $otra"
