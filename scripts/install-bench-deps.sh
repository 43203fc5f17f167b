#!/usr/bin/env bash
# Installs what the benchmarks and the fuzzer need on top of the test dependencies: clang with
# its sanitizer and libFuzzer runtime, Node.js for the URL parser comparison, and valgrind for
# the instruction counts of bench_url --contar (callgrind).
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
"$aqui/install-test-deps.sh"
command -v node >/dev/null || "$aqui/install-deps.sh" nodejs
exec "$aqui/install-deps.sh" clang libclang-rt-14-dev libbenchmark-dev valgrind \
  rapidjson-dev libsimdjson-dev libjsoncpp-dev
