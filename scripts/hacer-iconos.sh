#!/usr/bin/env bash
# Redraws the application's icon files in config/icons/ from the isotype in pagina/.
#
#   scripts/hacer-iconos.sh
#
# The icon is the isotype's glyph (the letter a with its check band) in off-white on a square
# of terracotta that fills the whole image, so every file is fully opaque. The glyph is taken
# from pagina/iso-sin-fondo.svg itself: its path begins with the tile's outline, and every
# sub-path after that one draws the glyph. Run this again after redrawing the isotype and
# commit the results; they are build inputs, and a normal build needs none of these tools.
#
# Needs rsvg-convert (librsvg2-bin), convert (imagemagick) and png2icns (icnsutils).
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
isotipo="$raiz/pagina/iso-sin-fondo.svg"
iconos="$raiz/config/icons"

terracota="#b8481b"  # RGB 184, 72, 27
blanco_roto="#f7f5f2"  # RGB 247, 245, 242

# The glyph's box in the isotype's coordinates: its centre, and its width, which is the larger
# side. The glyph is drawn three fifths as wide as the icon.
centro_x=316.185
centro_y=309.69
ancho_del_glifo=374
lado=1024
escala=$(awk -v l="$lado" -v a="$ancho_del_glifo" 'BEGIN { printf "%.5f", l * 0.6 / a }')

for orden in rsvg-convert convert png2icns; do
  if ! command -v "$orden" >/dev/null; then
    echo "hacer-iconos: $orden is missing (scripts/install-deps.sh librsvg2-bin imagemagick icnsutils installs it)" >&2
    exit 1
  fi
done

trazado=$(sed -n 's/.* d="\([^"]*\)".*/\1/p' "$isotipo")
glifo=${trazado#*[zZ]}
if [ -z "$trazado" ] || [ -z "$glifo" ] || [ "$glifo" = "$trazado" ]; then
  echo "hacer-iconos: no glyph found after the tile's outline in $isotipo" >&2
  exit 1
fi

mkdir -p "$iconos"
fuente="$iconos/icono.svg"
cat >"$fuente" <<EOF
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 $lado $lado"><rect width="$lado" height="$lado" fill="$terracota"/><path fill="$blanco_roto" fill-rule="evenodd" transform="translate($((lado / 2)) $((lado / 2))) scale($escala) translate(-$centro_x -$centro_y)" d="$glifo"/></svg>
EOF

temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT

# Always 8-bit RGBA, even though every pixel is opaque: packaging tools expect an alpha channel.
png() {  # png SIZE OUTPUT
  rsvg-convert --width "$1" --height "$1" --format png "$fuente" | convert png:- -strip PNG32:"$2"
}

png 32 "$iconos/32x32.png"
png 128 "$iconos/128x128.png"
png 256 "$iconos/128x128@2x.png"

for lado_icns in 16 32 128 256 512; do
  png "$lado_icns" "$temporal/icns-$lado_icns.png"
done
png2icns "$iconos/icon.icns" "$temporal"/icns-{16,32,128,256,512}.png >/dev/null

for lado_ico in 16 24 32 48 64 256; do
  png "$lado_ico" "$temporal/ico-$lado_ico.png"
done
# No dates go into the file, so running the script twice gives the same bytes.
convert "$temporal"/ico-{16,24,32,48,64,256}.png -strip "$iconos/icon.ico"

ls -l "$iconos"
