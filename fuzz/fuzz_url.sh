#!/usr/bin/env bash
# Runs a URL fuzz target for a while, seeded with the inputs of the URL test data.
#   fuzz/fuzz_url.sh [seconds] [build directory] [target]
#     (defaults: 600, build-fuzz, fuzz_url; fuzz_url_ada is the comparison with ada, built
#     when ../shared/anchors/ada is there)
# Configure and build first (scripts/install-bench-deps.sh installs clang):
#   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_url fuzz_url_ada
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
segundos=${1:-600}
build=$(realpath -m "${2:-$raiz/build-fuzz}")
objetivo=${3:-fuzz_url}
datos=$raiz/testdata/wpt-url/urltestdata.json
corpus=$build/fuzz/corpus_$objetivo
semillas=$build/fuzz/semillas_url
if [ ! -x "$build/fuzz/$objetivo" ]; then
  echo "fuzz_url.sh: $build/fuzz/$objetivo is not built" >&2
  exit 1
fi
mkdir -p "$corpus" "$semillas"
# One file per input and per base of the test data.
python3 - "$datos" "$semillas" <<'PY'
import json, sys, hashlib, os
datos, destino = sys.argv[1], sys.argv[2]
for caso in json.load(open(datos, encoding="utf-8")):
    if not isinstance(caso, dict):
        continue
    for texto in (caso.get("input"), caso.get("base")):
        if texto is None:
            continue
        crudo = texto.encode("utf-8", "surrogatepass")
        nombre = hashlib.sha1(crudo).hexdigest()
        with open(os.path.join(destino, nombre), "wb") as f:
            f.write(crudo)
PY
cd "$build/fuzz"
exec "./$objetivo" -max_total_time="$segundos" -dict="$raiz/fuzz/url.dict" -max_len=4096 \
  -print_final_stats=1 "$corpus" "$semillas"
