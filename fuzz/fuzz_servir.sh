#!/usr/bin/env bash
# Runs fuzz_servir for a while, seeded with the addresses of the embedded files and a few
# awkward ones.
#   fuzz/fuzz_servir.sh [seconds] [build directory]     (defaults: 600, build-fuzz)
# Configure and build first: cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_servir
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
segundos=${1:-600}
build=${2:-$raiz/build-fuzz}
corpus=$build/fuzz/corpus_servir
semillas=$build/fuzz/semillas_servir
mkdir -p "$corpus" "$semillas"
n=0
semilla() { n=$((n + 1)); printf '%s' "$1" > "$semillas/$n.txt"; }
(cd "$raiz/pagina" && find . -type f | sed 's|^\./||') | while IFS= read -r f; do
  n=$((n + 1)); printf 'velmor://localhost/%s' "$f" > "$semillas/f$n.txt"
done
for u in 'velmor://localhost/' 'velmor://localhost' 'velmor://localhost/index' \
         'velmor://localhost/fonts/' 'velmor://localhost/%2e%2e/%2e%2e/etc/passwd' \
         'velmor://localhost/a%00b' 'velmor://localhost/index.html?x=1#y' \
         'velmor://otro/index.html' 'https://velmor.app/index.html' 'velmor://localhost:1/x' \
         'velmor://localhost/%C3%B1and%C3%BA.txt' 'velmor://localhost//fonts//Manrope.woff2'; do
  semilla "$u"
done
cd "$build/fuzz"
exec ./fuzz_servir -max_total_time="$segundos" -max_len=1024 -print_final_stats=1 \
  "$corpus" "$semillas"
