#!/usr/bin/env bash
# Installs what the tests need on top of the build dependencies, on Debian 12 and 13 alike: the
# Debian 13 system of scripts/sistema-debian.sh is given these too.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)

paquetes_de_prueba=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 openssl
  python3 iproute2 util-linux libglib2.0-bin openbox
  librsvg2-bin desktop-file-utils appstream libxdamage-dev weston lintian
  hunspell-es hunspell-en-us clang-format
  at-spi2-core python3-pyatspi python3-gi gir1.2-atspi-2.0
  python3-dbusmock python3-dbus debootstrap nodejs
)

exec "$aqui/install-deps.sh" "${paquetes_de_prueba[@]}"
