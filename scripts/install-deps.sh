#!/usr/bin/env bash
# Installs what building and running Velmor de escritorio needs on Debian 12 or 13 (the names
# are the same on both), and any packages named as arguments (the other install scripts pass theirs). Safe to run again.
#
# It checks first and asks for privileges only when a package is missing: as root it installs
# directly, as another user through sudo; with no sudo it names the missing packages and the
# command to run as root, and fails.
set -euo pipefail

paquetes=(
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libjson-glib-dev libepoxy-dev nlohmann-json3-dev
  libbrotli-dev libicu-dev libgdk-pixbuf-2.0-dev libsqlite3-dev
  glib-networking
)

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps: dpkg-query not found; this script installs Debian packages (Debian 12 or 13)" >&2
  exit 1
fi

faltan=()
for p in "${paquetes[@]}" "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
[ ${#faltan[@]} -eq 0 ] && exit 0

instalar=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q
          --no-install-recommends "${faltan[@]}")
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -q
  "${instalar[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update -q
  sudo "${instalar[@]}"
else
  echo "install-deps: missing packages: ${faltan[*]}; as root run: apt-get install --no-install-recommends ${faltan[*]}" >&2
  exit 1
fi
