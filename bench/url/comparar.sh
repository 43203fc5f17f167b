#!/usr/bin/env bash
# Builds bench_url and prints, per URL list, the project's parser, ada's url and
# url_aggregator (when bench_url found ../shared/anchors/ada, or VELMOR_ADA_DIR, at build time)
# and Node's new URL(): median and fastest sample in ns/URL, MB/s, allocations per URL and
# the ratios. The C++ parsers share one process and one round-robin timer; Node runs after.
#   bench/url/comparar.sh [build directory] [samples]   (defaults: build-bench, 21)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$raiz/build-bench}")
muestras=${2:-21}
datos=$raiz/testdata
if ! command -v node > /dev/null; then
  echo "comparar.sh: node is needed for the comparison and is not installed" >&2
  exit 1
fi
opciones=(-DVELMOR_BENCH=ON)
if [ -n "${VELMOR_ADA_DIR:-}" ]; then
  opciones+=("-DVELMOR_ADA_DIR=$VELMOR_ADA_DIR")
fi
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$raiz" -B "$build" "${opciones[@]}" > /dev/null
else
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF \
    "${opciones[@]}" > /dev/null
fi
cmake --build "$build" --target bench_url > /dev/null
salida=$build/bench/url
"$salida/bench_url" --json --muestras "$muestras" > "$salida/cpp.json"
node "$raiz/bench/url/node_url.js" medir "$datos" "$muestras" > "$salida/node.json"
node "$raiz/bench/url/node_url.js" comparar "$salida/cpp.json" "$salida/node.json"
