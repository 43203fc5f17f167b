#!/usr/bin/env bash
# Installs what building and running Velmor de escritorio needs on Debian 12.
# Run as root (or through sudo). Safe to run again.
set -euo pipefail

paquetes=(
  build-essential cmake ninja-build pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libjson-glib-dev libepoxy-dev nlohmann-json3-dev
  libbrotli-dev libicu-dev libgdk-pixbuf-2.0-dev
  glib-networking
)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
# Look packages up only when one is missing, so a second run costs nothing.
faltan=()
for p in "${paquetes[@]}" "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${faltan[@]}"
fi
