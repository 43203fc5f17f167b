#!/usr/bin/env bash
# Runs fuzz_mensaje for a while, seeded with call texts of the shapes pages send.
#   fuzz/fuzz_mensaje.sh [seconds] [build directory]     (defaults: 600, build-fuzz)
# Configure and build first: cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_mensaje
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
segundos=${1:-600}
build=${2:-$raiz/build-fuzz}
corpus=$build/fuzz/corpus_mensaje
semillas=$build/fuzz/semillas_mensaje
mkdir -p "$corpus" "$semillas"
n=0
while IFS= read -r linea; do
  n=$((n + 1))
  printf '%s' "$linea" > "$semillas/$n.json"
done <<'SEMILLAS'
{"id":1,"cmd":"plugin:app|version","args":{}}
{"id":2,"cmd":"plugin:path|join","args":{"paths":["/a","b","../c"]}}
{"id":3,"cmd":"plugin:event|emit","args":{"event":"x","payload":{"a":[1,-2.5e-3,true,null,"\u00f1\ud83d\ude00"]}}}
{"id":4,"cmd":"plugin:image|new","args":{"rgba":[255,0,0,255],"width":1,"height":1}}
{"args":{"cmd":1},"cmd":"plugin:__canal|fetch","id":5}
[9223372036854775807,-9223372036854775808,18446744073709551616,1e21,5e-324,0.1]
{"a":"\"\\\/\b\f\n\r\t\u001f\u2028"}
SEMILLAS
cd "$build/fuzz"
exec ./fuzz_mensaje -max_total_time="$segundos" -dict="$raiz/fuzz/json.dict" -max_len=8192 \
  -print_final_stats=1 "$corpus" "$semillas"
