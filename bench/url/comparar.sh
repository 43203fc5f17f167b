#!/usr/bin/env bash
# Builds bench_url and sets it beside Node's new URL() over the same URL lists: two rounds,
# C++ and Node alternating, and the best of each side is printed as nanoseconds per URL with
# the ratio C++/Node.
#   bench/url/comparar.sh [build directory]      (default: build-bench, as the "bench" preset)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build-bench}
datos=$raiz/testdata
if ! command -v node > /dev/null; then
  echo "comparar.sh: node is needed for the comparison and is not installed" >&2
  exit 1
fi
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$raiz" -B "$build" -DVELMOR_BENCH=ON > /dev/null
else
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_BENCH=ON \
    -DVELMOR_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target bench_url > /dev/null
salida=$build/bench/url
for ronda in 1 2; do
  "$salida/bench_url" --benchmark_format=json --benchmark_min_time=2 > "$salida/cpp_$ronda.json"
  node "$raiz/bench/url/node_url.js" medir "$datos" > "$salida/node_$ronda.json"
done
node "$raiz/bench/url/node_url.js" comparar "$salida"/cpp_*.json -- "$salida"/node_*.json
