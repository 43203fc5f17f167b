// Parses every line of each URL list and asks the navigation policy about it: the work the
// navigation hook does for each navigation. items_per_second is URLs per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "src/lib/politica.hpp"
#include "tests/unit/url/datos_wpt.hpp"
#include "url/url.hpp"

namespace {

// Every line as given, split at "\n" only, the same way the Node side splits the file.
std::vector<std::string> leer_lineas(const std::string& ruta) {
  std::ifstream fichero(ruta, std::ios::binary);
  std::stringstream contenido;
  contenido << fichero.rdbuf();
  const std::string texto = contenido.str();
  std::vector<std::string> lineas;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fin = texto.find('\n', inicio);
    lineas.push_back(texto.substr(inicio, fin - inicio));
    if (fin == std::string::npos)
      break;
    inicio = fin + 1;
  }
  return lineas;
}

void por_lista(benchmark::State& state, const std::vector<std::string>& lineas) {
  if (lineas.size() < 2) {
    state.SkipWithError("the URL list cannot be read");
    return;
  }
  std::size_t dentro = 0;
  for (auto _ : state) {
    for (const std::string& linea : lineas) {
      const auto url = velmor::url::parse(linea);
      if (url && velmor::se_queda_dentro(*url))
        ++dentro;
    }
  }
  benchmark::DoNotOptimize(dentro);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lineas.size()));
}

void kasztp(benchmark::State& state) {
  static const auto lineas = leer_lineas(VELMOR_TESTDATA "/urls/kasztp.txt");
  por_lista(state, lineas);
}
BENCHMARK(kasztp);

void node_files(benchmark::State& state) {
  static const auto lineas = leer_lineas(VELMOR_TESTDATA "/urls/node_files.txt");
  por_lista(state, lineas);
}
BENCHMARK(node_files);

// The test data's inputs against their bases. The base is parsed each time, as Node's
// new URL(input, base) does.
void wpt(benchmark::State& state) {
  static const auto casos =
      velmor::url::prueba::leer_casos_wpt(VELMOR_TESTDATA "/wpt-url/urltestdata.json");
  if (!casos) {
    state.SkipWithError("the URL test data cannot be read");
    return;
  }
  std::size_t dentro = 0;
  for (auto _ : state) {
    for (const auto& caso : *casos) {
      std::optional<velmor::url::Url> base;
      if (caso.base) {
        base = velmor::url::parse(*caso.base);
        if (!base)
          continue;
      }
      const auto url = velmor::url::parse(caso.input, base ? &*base : nullptr);
      if (url && velmor::se_queda_dentro(*url))
        ++dentro;
    }
  }
  benchmark::DoNotOptimize(dentro);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * casos->size()));
}
BENCHMARK(wpt);

}  // namespace

BENCHMARK_MAIN();
