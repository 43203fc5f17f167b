// The cost of deciding one call: the capability check alone, the bridge's whole decision, and
// the checks of the call's text and of its origin that come before it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "config/capacidades.hpp"
#include "shell/puente.hpp"

namespace {

using velmor::config::Capacidades;

// The set is built on the first call and shared from then on. The benchmarks that use it take the
// reference before their loop, so building it stays out of their timings.
const Capacidades& capacidades() {
  static const Capacidades c = [] {
    auto producidas = velmor::config::producir_capacidades();
    if (!producidas) {
      std::fprintf(stderr, "%s\n", producidas.error().mensaje.c_str());
      std::abort();
    }
    // The dereference names an lvalue, so without the move the return would copy the whole set.
    return std::move(*producidas);
  }();
  return c;
}

// Both origins are classified before main runs, so the loops below time the decision and not the
// reading of an origin.
const velmor::config::Origen local = velmor::config::clasificar_origen("velmor://localhost");
const velmor::config::Origen remoto =
    velmor::config::clasificar_origen("https://velmor.app", "https://velmor.app/citas");

void BM_comprobar_acceso_concedido(benchmark::State& estado) {
  const Capacidades& c = capacidades();
  for (auto _ : estado) {
    benchmark::DoNotOptimize(c.comprobar_acceso("plugin:window|inner_size", "main", "main", local));
  }
}
BENCHMARK(BM_comprobar_acceso_concedido);

// Same command and window as the granted case, with the origin alone changed, so the two figures
// can be compared directly.
void BM_comprobar_acceso_pagina_remota(benchmark::State& estado) {
  const Capacidades& c = capacidades();
  for (auto _ : estado) {
    benchmark::DoNotOptimize(
        c.comprobar_acceso("plugin:window|inner_size", "main", "main", remoto));
  }
}
BENCHMARK(BM_comprobar_acceso_pagina_remota);

void BM_comprobar_acceso_no_concedido(benchmark::State& estado) {
  const Capacidades& c = capacidades();
  for (auto _ : estado) {
    benchmark::DoNotOptimize(c.comprobar_acceso("plugin:window|set_title", "main", "main", local));
  }
}
BENCHMARK(BM_comprobar_acceso_no_concedido);

// Stands in for the program's own list of registered faculties when a call is decided: yes to any
// name but "tray".
bool registrada(std::string_view facultad) {
  return facultad != "tray";
}

void BM_decidir_llamada(benchmark::State& estado) {
  const Capacidades& c = capacidades();
  for (auto _ : estado) {
    benchmark::DoNotOptimize(
        c.decidir_llamada("plugin:app|version", "main", "main", local, registrada));
  }
}
BENCHMARK(BM_decidir_llamada);

void BM_clasificar_llamada(benchmark::State& estado) {
  for (auto _ : estado) {
    benchmark::DoNotOptimize(
        velmor::shell::clasificar_llamada("velmor://localhost", "velmor://localhost/index.html"));
  }
}
BENCHMARK(BM_clasificar_llamada);

void BM_leer_mensaje(benchmark::State& estado) {
  const std::string texto = R"({"id":12,"cmd":"plugin:window|inner_size","args":{"label":"main"}})";
  for (auto _ : estado)
    benchmark::DoNotOptimize(velmor::shell::leer_mensaje(texto));
}
BENCHMARK(BM_leer_mensaje);

// A call just under the size limit, its name first as pages send it: read whole, and read only
// as far as its name, which is what a remote page's call costs.
const std::string& llamada_de_1_mib() {
  static const std::string texto = [] {
    std::string t = R"({"id":12,"cmd":"plugin:app|version","args":{"relleno":")";
    // Leaves 8 bytes below the limit, of which the closing quote and two braces take 3, so the
    // finished text is 5 bytes short of it. The limit must exceed the opening text by at least 8,
    // or the unsigned subtraction wraps.
    t.append(velmor::shell::tamano_maximo_de_llamada - t.size() - 8, 'x');
    return t + "\"}}";
  }();
  return texto;
}

void BM_leer_mensaje_de_1_MiB(benchmark::State& estado) {
  for (auto _ : estado)
    benchmark::DoNotOptimize(velmor::shell::leer_mensaje(llamada_de_1_mib()));
}
BENCHMARK(BM_leer_mensaje_de_1_MiB);

void BM_leer_solo_el_comando_de_1_MiB(benchmark::State& estado) {
  for (auto _ : estado) {
    benchmark::DoNotOptimize(velmor::shell::leer_comando_sin_leer_el_resto(llamada_de_1_mib()));
  }
}
BENCHMARK(BM_leer_solo_el_comando_de_1_MiB);

std::string modelo_de_cpu() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string linea;
  while (std::getline(cpuinfo, linea)) {
    // Searching backwards from position 0 can match only at the start of the line. The +2 steps
    // over the colon and the space after it.
    if (linea.rfind("model name", 0) == 0)
      return linea.substr(linea.find(':') + 2);
  }
  // Also the answer when /proc/cpuinfo cannot be opened, since the first getline then fails.
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cpu_model", modelo_de_cpu());
  benchmark::AddCustomContext("cpu_cores", std::to_string(std::thread::hardware_concurrency()));
  // Initialize takes the flags it knows out of argv, so whatever is left is a mistake and ends the
  // run before anything is measured.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
