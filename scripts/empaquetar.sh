#!/usr/bin/env bash
# Builds the Debian packages of Velmor de escritorio, one for each Debian release it supports
# (12 and 13): a package links its release's libraries (ICU's soname differs between them), so
# each installs on its own release alone, and its version says which ("1.0.0+deb13"). This
# machine's own release is built here; another inside a system of that release made and kept by
# scripts/sistema-debian.sh (which needs root to make it, and root or user namespaces to enter).
#
# Each is built in a build tree of its own, configured the way the package is built
# (VELMOR_FORMATO_DE_INSTALACION=deb, so the program knows it was installed by the package; no
# tests), then CPack. Needs the build dependencies (scripts/install-deps.sh).
#
#   scripts/empaquetar.sh [--debian 12|13] [OUTPUT FOLDER]   (default: both; the source folder)
#
# VELMOR_CONSTRUCCION_DEL_PAQUETE names this release's build tree (default: build-paquete/,
# which inside another release's system is that release's build-paquete-debian-N/).
# A release that cannot be built here is named, with why, and the status is then not 0.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
versiones=(12 13)
if [ "${1:-}" = --debian ]; then
  case "${2:-}" in
    12 | 13) versiones=("$2") ;;
    *)
      echo "empaquetar.sh: --debian takes 12 or 13 (got '${2:-}')" >&2
      exit 2
      ;;
  esac
  shift 2
fi
salida=${1:-$raiz}
mkdir -p "$salida"
salida=$(cd "$salida" && pwd)
propia=$(. /etc/os-release && echo "${VERSION_ID:-}")

construir() {  # this release's package, into $salida
  local construccion=${VELMOR_CONSTRUCCION_DEL_PAQUETE:-$raiz/build-paquete}
  cmake -S "$raiz" -B "$construccion" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF \
    -DVELMOR_BENCH=OFF -DVELMOR_FUZZ=OFF -DVELMOR_FORMATO_DE_INSTALACION=deb >/dev/null
  cmake --build "$construccion" --parallel "$(($(nproc) > 1 ? $(nproc) / 2 : 1))"
  rm -rf "$salida/_CPack_Packages"
  (cd "$construccion" && cpack -G DEB -B "$salida/_CPack_Packages" >/dev/null)
  mv "$salida/_CPack_Packages"/*.deb "$salida/"
  rm -rf "$salida/_CPack_Packages"
}

estado=0
for version in "${versiones[@]}"; do
  if [ "$version" = "$propia" ]; then
    construir
    continue
  fi
  # Built inside the other release's system, where this clone's build-paquete-debian-N/ is
  # build-paquete/; the package comes out through a folder of that tree.
  dentro=$raiz/build-paquete-debian-$version/salida
  rm -rf "$dentro"
  mkdir -p "$dentro"
  r=0
  "$raiz/scripts/sistema-debian.sh" "$version" ./scripts/empaquetar.sh --debian "$version" \
    "$raiz/build-paquete/salida" >/dev/null || r=$?
  if [ "$r" -ne 0 ]; then
    echo "empaquetar.sh: no package for Debian $version (status $r)" >&2
    estado=$r
    continue
  fi
  mv "$dentro"/*.deb "$salida/"
  rmdir "$dentro"
done
ls "$salida"/*.deb
exit "$estado"
