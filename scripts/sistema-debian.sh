#!/usr/bin/env bash
# Runs a command inside a Debian system of another release, made here with debootstrap from the
# Debian archive this machine's apt already uses, and kept in a cache folder outside the clone
# so that later runs reuse it. This clone (and the caller's HOME) are seen inside at the same
# paths; the build trees build/, build-asan/ and build-paquete/ seen inside are the clone's
# build-debian-N/, build-asan-debian-N/ and build-paquete-debian-N/, so that each release keeps
# its own.
#
#   scripts/sistema-debian.sh [--limpio] [--carpeta DIR]... RELEASE [COMMAND [ARGUMENT...]]
#
# RELEASE is 12 (bookworm) or 13 (trixie). The development system has what
# scripts/install-test-deps.sh installs there (run inside, so that a package added to it reaches
# every release); --limpio names a clean minimal system of the release instead, with nothing
# but its base and apt, where the package test installs the package. Each --carpeta DIR is
# seen inside at its own path too. COMMAND defaults to a shell. Each run sees the system through a throw-away layer (overlayfs): what a run writes
# outside the clone, the home and the cache is gone when it ends.
#
# Making a system, and adding packages to it, needs root. Entering one needs root or
# unprivileged user namespaces (then as the user mapped to root: the system's files stay
# root's, and the clone and the home stay the caller's). A run that can do neither says so and
# ends with status 77, never 0.
#
# The cache: $VELMOR_SISTEMAS if set; as root /var/cache/velmor-escritorio/sistemas; else that
# folder if a system there is complete, or else ~/.cache/velmor-escritorio/sistemas. A system
# is complete when its stamp, written last, is there and it passes a quick check; anything else
# (an interrupted debootstrap or package run) is removed and made again.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
yo=$(basename "$0")
# chroot and debootstrap live in the system folders, which an ordinary user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"

limpio=no
carpetas=()
while [ $# -gt 0 ]; do
  case "$1" in
    --limpio) limpio=si ;;
    --carpeta)
      [ -d "${2:-}" ] || { echo "$yo: --carpeta needs a folder (got '${2:-}')" >&2; exit 2; }
      carpetas+=("$(cd "$2" && pwd)")
      shift
      ;;
    *) break ;;
  esac
  shift
done
version=${1:-}
shift || true
case "$version" in
  12) nombre=bookworm ;;
  13) nombre=trixie ;;
  *)
    echo "$yo: usage: $yo [--limpio] [--carpeta DIR]... 12|13 [COMMAND [ARGUMENT...]] (got '${version}')" >&2
    exit 2
    ;;
esac
[ $# -gt 0 ] || set -- bash
carpeta_de=$nombre
[ "$limpio" = no ] || carpeta_de=$nombre-limpio

saltar() {  # saltar REASON: nothing was run, and the caller must not take it for a pass
  echo "$yo: Debian $version skipped: $1" >&2
  exit 77
}

completo() {  # completo DIR: the stamp is there and the system answers
  [ -f "$1/.velmor-sistema-hecho" ] && [ -x "$1/usr/bin/env" ] && [ -x "$1/usr/bin/dpkg" ] &&
    grep -qx "VERSION_ID=\"$version\"" "$1/etc/os-release" 2>/dev/null
}

comun=/var/cache/velmor-escritorio/sistemas
if [ -n "${VELMOR_SISTEMAS:-}" ]; then
  cache=$VELMOR_SISTEMAS
elif [ "$(id -u)" -eq 0 ] || completo "$comun/$carpeta_de"; then
  cache=$comun
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmor-escritorio/sistemas
fi
sistema=$cache/$carpeta_de

# The archive: the first Debian one apt reads here (deb822 sources or one-line lists), not its
# security suite; VELMOR_ARCHIVO_DEBIAN overrides it.
archivo() {
  if [ -n "${VELMOR_ARCHIVO_DEBIAN:-}" ]; then
    echo "$VELMOR_ARCHIVO_DEBIAN"
    return
  fi
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }')
  if [ -z "$uri" ]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|file):/) {
             if ($i ~ /\/debian\/?$/) { print $i; exit } } }')
  fi
  [ -n "$uri" ] || { echo "$yo: no Debian archive found in /etc/apt/sources.list.d (set VELMOR_ARCHIVO_DEBIAN)" >&2; exit 1; }
  echo "${uri%/}"
}

# In a private mount namespace: DIR becomes a mount point of its own (WebKit's sandbox,
# bubblewrap, refuses a root that is not one), with proc, the host's devices and sysfs, and a
# fresh /tmp. Prints nothing; run as the first step of whatever enters DIR.
montar_dentro='
montar() {
  local r=$1
  mount --bind "$r" "$r"
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount --rbind /sys "$r/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
}
'

# Runs COMMAND as root inside the system itself (no throw-away layer): making it, adding
# packages. The clone's install scripts are in /tmp/guiones there.
como_root_dentro() {  # como_root_dentro DIR COMMAND...
  local dir=$1
  shift
  unshare --mount --propagation private --pid --fork --kill-child bash -c "$montar_dentro"'
    set -e
    dir=$1; shift
    montar "$dir"
    cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
    mkdir "$dir/tmp/guiones"
    cp "$1"/scripts/install-*.sh "$dir/tmp/guiones/"
    exec chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "${@:2}"
  ' montar "$dir" "$raiz" "$@"
}

hacer() {
  if [ "$(id -u)" -ne 0 ]; then
    saltar "its system is not made yet ($sistema), and making it needs root (debootstrap); run this once as root: the system it makes in $comun serves every user"
  fi
  command -v debootstrap >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends debootstrap >/dev/null
  local uri nuevo=$sistema.nuevo inicio=$SECONDS
  uri=$(archivo)
  echo "$yo: making the Debian $version system ($nombre, from $uri) in $sistema" >&2
  rm -rf "$nuevo" "$sistema"
  mkdir -p "$cache"
  chmod 755 "$cache"
  debootstrap --variant=minbase "$nombre" "$nuevo" "$uri" >"$cache/$carpeta_de.debootstrap.log" 2>&1 || {
    echo "$yo: debootstrap failed; its log: $cache/$carpeta_de.debootstrap.log" >&2
    exit 1
  }
  rm -f "$nuevo/etc/apt/sources.list"
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$nombre" >"$nuevo/etc/apt/sources.list.d/debian.sources"
  como_root_dentro "$nuevo" apt-get update -q >/dev/null
  if [ "$limpio" = no ]; then
    como_root_dentro "$nuevo" /tmp/guiones/install-test-deps.sh
  fi
  # The quick check an entry repeats, and one of what the system was made for.
  como_root_dentro "$nuevo" sh -c 'dpkg --audit && apt-get check -q >/dev/null'
  if [ "$limpio" = no ]; then
    como_root_dentro "$nuevo" sh -c 'g++ --version >/dev/null && pkg-config --exists webkitgtk-6.0 gtk4'
  fi
  date -u +%FT%TZ >"$nuevo/.velmor-sistema-hecho"
  mv "$nuevo" "$sistema"
  echo "$yo: Debian $version system made in $((SECONDS - inicio)) s" >&2
}

# Root: make the system when it is missing or broken, then add whatever the install scripts
# name that it lacks. One run at a time changes it.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$cache"
  exec 9>"$cache/$carpeta_de.lock"
  flock 9
  completo "$sistema" || hacer
  if [ "$limpio" = no ]; then
    # A package run cut short (an interrupted dpkg) is finished first.
    como_root_dentro "$sistema" sh -c 'dpkg --configure -a && /tmp/guiones/install-test-deps.sh'
  fi
  flock -u 9
  exec 9>&-
else
  completo "$sistema" || hacer
  if ! unshare -r true 2>/dev/null; then
    saltar "entering its system needs root or unprivileged user namespaces, and 'unshare -r' fails here"
  fi
fi

# The run: the system under a throw-away layer, the clone, the home and the cache at their own
# paths, and this release's build trees in place of the clone's. The layer's folders are made
# in its upper half before it is mounted: a folder there belongs to whoever runs this, so that
# an unprivileged run can make mount points below the system's own (root's) folders.
mapear=()
[ "$(id -u)" -eq 0 ] || mapear=(-r)
casa=${HOME:-/root}
arboles=()
[ "$limpio" = si ] || arboles=(build build-asan build-paquete)
for b in "${arboles[@]}"; do
  mkdir -p "$raiz/$b" "$raiz/$b-debian-$version"
done
casas=("${carpetas[@]}")
[ "$(id -u)" -eq 0 ] || casas+=("$casa")
capa=$(mktemp -d "${TMPDIR:-/tmp}/velmor-sistema.XXXXXX")
estado=0
unshare "${mapear[@]}" --mount --propagation private --pid --fork --kill-child \
  bash -c "$montar_dentro"'
  set -e
  sistema=$1 raiz=$2 casa=$3 cache=$4 version=$5 capa=$6 casas=$7 arboles=$8
  shift 8
  mount -t tmpfs tmpfs "$capa"
  mkdir "$capa/arriba" "$capa/trabajo" "$capa/raiz"
  for d in "$cache" $casas "$raiz"; do mkdir -p "$capa/arriba$d"; done
  opciones="lowerdir=$sistema,upperdir=$capa/arriba,workdir=$capa/trabajo"
  [ "$(id -u -r)" -eq 0 ] && [ "$(cat /proc/self/uid_map | tr -s " " | sed "s/^ //")" = "0 0 4294967295" ] ||
    opciones="$opciones,userxattr"
  mount -t overlay overlay -o "$opciones" "$capa/raiz"
  r=$capa/raiz
  montar "$r"
  cp -L /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
  for d in "$cache" $casas "$raiz"; do
    [ -d "$d" ] || continue
    mkdir -p "$r$d"
    mount --rbind "$d" "$r$d"
  done
  for b in $arboles; do
    mount --bind "$raiz/$b-debian-$version" "$r$raiz/$b"
  done
  exec chroot "$r" /usr/bin/env -i PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$casa" USER="${USER:-root}" LOGNAME="${LOGNAME:-root}" LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" CI="${CI:-}" VELMOR_SISTEMAS="$cache" \
    VELMOR_DENTRO_DE_DEBIAN="$version" \
    bash -c "cd \"\$1\" && shift && exec \"\$@\"" dentro "$raiz" "$@"
' sistema "$sistema" "$raiz" "$casa" "$cache" "$version" "$capa" "${casas[*]}" "${arboles[*]}" "$@" || estado=$?
rmdir "$capa" 2>/dev/null || true
exit "$estado"
