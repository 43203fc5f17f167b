#!/usr/bin/env bash
# Builds the Debian package of Velmor de escritorio: a build tree of its own, configured the way
# the package is built (VELMOR_FORMATO_DE_INSTALACION=deb, so the program knows it was installed
# by the package; no tests), then CPack. Needs the build dependencies (scripts/install-deps.sh).
#
#   scripts/empaquetar.sh [OUTPUT FOLDER]      (default: the source folder)
#
# VELMOR_CONSTRUCCION_DEL_PAQUETE names the build tree (default: build-paquete/).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
construccion=${VELMOR_CONSTRUCCION_DEL_PAQUETE:-$raiz/build-paquete}
salida=${1:-$raiz}
mkdir -p "$salida"
salida=$(cd "$salida" && pwd)

cmake -S "$raiz" -B "$construccion" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF \
  -DVELMOR_BENCH=OFF -DVELMOR_FUZZ=OFF -DVELMOR_FORMATO_DE_INSTALACION=deb >/dev/null
cmake --build "$construccion" --parallel "$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))"
(cd "$construccion" && cpack -G DEB -B "$salida/_CPack_Packages" >/dev/null)
mv "$salida/_CPack_Packages"/*.deb "$salida/"
rm -rf "$salida/_CPack_Packages"
ls "$salida"/*.deb
