#!/bin/sh
# Run as root inside a clean Debian system (scripts/sistema-debian.sh --limpio): installs the
# package given with apt, as a user would, so that apt must find every dependency the package
# names in the release's archive; starts the program the way a desktop does, from its desktop
# entry (GIO's launcher, on an X server of its own); sees its window; ends it; purges the
# package and checks that nothing of it is left. Prints one line per step done; any failure
# ends it with a message and a status that is not 0.
#
#   paquete_en_limpio.sh PACKAGE.deb APT-ARCHIVE-CACHE
#   (it runs itself with --lanzar for the part in a network of its own)
set -eu
if [ "${1:-}" = --lanzar ]; then
  lanzar=si
else
  lanzar=no
  deb=$1
  archivos=$2
fi
identificador=app.velmor.escritorio
entrada=/usr/share/applications/$identificador.desktop
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8
apt_get() {
  apt-get -q -o Dir::Cache::archives="$archivos" -o DPkg::Lock::Timeout=600 "$@"
}
fallar() {
  echo "paquete_en_limpio: $*" >&2
  exit 1
}

vivo() {  # vivo PID: running, not ended (an ended process nobody has reaped yet is a zombie)
  estado=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ -n "$estado" ] && [ "$estado" != Z ]
}

lanzar() {
  export HOME=/tmp/casa XDG_RUNTIME_DIR=/tmp/tiempo
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  exec 8>/tmp/pantalla
  Xvfb -displayfd 8 -nolisten tcp -screen 0 1280x1024x24 >/tmp/xvfb.log 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s /tmp/pantalla ] && break
    sleep 0.1
  done
  [ -s /tmp/pantalla ] || fallar "Xvfb did not start: $(cat /tmp/xvfb.log)"
  export DISPLAY=":$(cat /tmp/pantalla)"

  [ -f "$entrada" ] || fallar "no desktop entry at $entrada"
  gio launch "$entrada" >/tmp/velmor.log 2>&1 || fallar "gio launch failed: $(cat /tmp/velmor.log)"
  pid=""
  for _ in $(seq 600); do
    if [ -z "$pid" ]; then
      for p in /proc/[0-9]*; do
        [ "$(cat "$p/comm" 2>/dev/null)" = velmor ] && pid=${p#/proc/} && break
      done
    fi
    [ -n "$pid" ] && xwininfo -root -tree 2>/dev/null | grep -q '"Velmor"' && break
    sleep 0.1
  done
  [ -n "$pid" ] || fallar "the desktop entry started no velmor process"
  xwininfo -root -tree | grep -q '"Velmor"' ||
    fallar "velmor ($pid) showed no window titled Velmor: $(cat /tmp/velmor.log)"

  kill -TERM "$pid"
  for _ in $(seq 100); do
    vivo "$pid" || break
    sleep 0.1
  done
  ! vivo "$pid" || fallar "velmor ($pid) did not end on SIGTERM"
  kill "$xvfb" 2>/dev/null || true
}

if [ "$lanzar" = si ]; then
  lanzar
  exit 0
fi

mkdir -p "$archivos/partial"
# The system's package lists are as old as the system; a newer archive has them fetched again.
if ! apt_get install -y --no-install-recommends "$deb" >/tmp/instalar.log 2>&1; then
  apt_get update >/dev/null
  apt_get install -y --no-install-recommends "$deb" >/tmp/instalar.log 2>&1 ||
    { cat /tmp/instalar.log >&2; fallar "apt could not install $deb"; }
fi
dpkg-query -W -f '${Status}\n' velmor-escritorio | grep -q 'install ok installed' ||
  fallar "the package is not installed after apt"
echo "instalado"

# What the check needs, added only now: the display, the window list and GIO's launcher.
apt_get install -y --no-install-recommends xvfb xauth x11-utils libglib2.0-bin >/dev/null 2>&1 ||
  fallar "the test's own tools (xvfb, x11-utils, libglib2.0-bin) could not be installed"

# The program runs in a network of its own, with nothing but an unconfigured loopback: no
# service answers, so it shows its launch page; and its X server's sockets clash with no other.
unshare --net "$0" --lanzar
echo "ventana"

apt_get purge -y velmor-escritorio >/dev/null 2>&1 || fallar "apt could not purge the package"
if dpkg-query -W -f '${Status}\n' velmor-escritorio 2>/dev/null | grep -q installed; then
  fallar "the package is still installed after the purge"
fi
for f in /usr/bin/velmor "$entrada" /usr/share/metainfo/$identificador.metainfo.xml \
  /usr/share/doc/velmor-escritorio /usr/share/man/man1/velmor.1.gz; do
  [ ! -e "$f" ] || fallar "$f is left after the purge"
done
echo "quitado"
