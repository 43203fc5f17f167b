#!/usr/bin/env bash
# Runs the bridge's benchmarks and prints them with the machine's figures. Needs a build with
# -DVELMOR_BENCH=ON; the round trip runs under its own Xvfb and session bus, with throw-away
# data folders so that nothing of the user's is touched.
#   bench/bridge/medir.sh [build-dir]
set -euo pipefail
compilacion=${1:-build-bench}
echo "== machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Core\(s\) per socket):'
echo "== capability check and message checks (in process)"
"$compilacion/bench/bridge/velmor_bench_acceso" --benchmark_min_time=0.2
echo "== round trip page → check → facility → reply (real WebKitGTK under Xvfb)"
temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
env -i PATH="$PATH" HOME="$temporal" XDG_DATA_HOME="$temporal/datos" \
  XDG_CACHE_HOME="$temporal/cache" XDG_CONFIG_HOME="$temporal/config" \
  XDG_RUNTIME_DIR="$temporal" GDK_BACKEND=x11 VELMOR_FIGURAS="$temporal/figuras.json" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
  dbus-run-session -- "$compilacion/bench/bridge/velmor_bench_ida_y_vuelta" \
  >"$temporal/salida.txt" 2>"$temporal/errores.txt" || { cat "$temporal/errores.txt"; exit 1; }
python3 - "$temporal/figuras.json" <<'PY'
import json, sys
linea = next(l for l in open(sys.argv[1]) if l.startswith('{"llamadas"'))
r = json.loads(linea)
rafagas = r.pop("rafagas")
menus = r.pop("menus")
print(r.pop("llamadas"), "sequential calls per command; per call, median of batches of 100:")
for nombre, m in r.items():
    print("  %-34s median %8.1f us  (min %.1f, max %.1f)"
          % (nombre, m["mediana_us"], m["min_us"], m["max_us"]))
print("bursts of calls sent at once, and one large image; the main loop's stall meanwhile:")
for nombre, m in rafagas.items():
    print("  %-50s %8.1f ms in all, main loop stalled %7.1f ms (longest %6.1f ms)"
          % (nombre, m["total_ms"], m["parada_total_ms"], m["parada_maxima_ms"]))
    print("  %-50s answer: %s" % ("", m["una"]))
print("one menu's life (new menu, new item with an accelerator, append, set as the window's")
print("menu, close both), per cycle over 100 cycles:")
print("  %-46s %8.1f us" % ("at first", menus["antes_us"]))
print("  %-46s %8.1f us" % ("after %d more cycles" % menus["ciclos"], menus["despues_us"]))
PY
