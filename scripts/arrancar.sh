#!/usr/bin/env bash
# Installs the build dependencies, builds Velmor de escritorio and starts it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/install-deps.sh"
cmake --preset default -S "$raiz" -DVELMOR_TESTS=OFF >/dev/null
cmake --build "$raiz/build" --target velmor
exec "$raiz/build/programa/velmor"
