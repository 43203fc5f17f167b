// The URL parser over real-world URL lists and the URL test data, beside ada's two URL types
// when the build found ada (VELMOR_CON_ADA), all in one process with one timer: each sample
// runs every parser once, in turn, starting with a different one each time, so that a busy
// machine slows them alike. comparar.sh puts Node's new URL() beside the result.
//
//   bench_url [--muestras N] [--json]     the comparison, as a table or as JSON
//   bench_url --contar LISTA PARSER       one pass of PARSER over LISTA, for callgrind:
//       valgrind --tool=callgrind --toggle-collect=contar_pasada bench_url --contar kasztp velmor
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "programa/navegacion.hpp"
#include "tests/unit/url/datos_wpt.hpp"
#include "url/url.hpp"

#if defined(VELMOR_CON_ADA)
#include "ada.h"
#endif

// Every allocation of the process is counted, so that the table can say how many each parser
// makes per URL.
namespace {
std::size_t reservas = 0;
}
void* operator new(std::size_t bytes) {
  ++reservas;
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

struct Caso {
  std::string entrada;
  std::optional<std::string> base;
};

struct Lista {
  std::string nombre;
  std::vector<Caso> casos;
  std::size_t bytes = 0;  // of the inputs, for MB/s
};

// Every line as given, split at "\n" only, the same way the Node side splits the file.
std::optional<Lista> leer_lineas(const std::string& nombre, const std::string& ruta) {
  std::ifstream fichero(ruta, std::ios::binary);
  if (!fichero)
    return std::nullopt;
  std::stringstream contenido;
  contenido << fichero.rdbuf();
  const std::string texto = contenido.str();
  Lista lista{nombre, {}, 0};
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fin = texto.find('\n', inicio);
    lista.casos.push_back({texto.substr(inicio, fin - inicio), std::nullopt});
    lista.bytes += lista.casos.back().entrada.size();
    if (fin == std::string::npos)
      break;
    inicio = fin + 1;
  }
  return lista;
}

// The test data's inputs with their bases. The base is parsed each time, as Node's
// new URL(input, base) does.
std::optional<Lista> leer_wpt(const std::string& ruta) {
  const auto datos = velmor::url::prueba::leer_casos_wpt(ruta);
  if (!datos)
    return std::nullopt;
  Lista lista{"wpt", {}, 0};
  for (const auto& caso : *datos) {
    lista.casos.push_back({caso.input, caso.base});
    lista.bytes += caso.input.size();
  }
  return lista;
}

// One pass of a parser over a list. The result (the sum of the hrefs' sizes) keeps the
// compiler from dropping the work and tells whether two parsers agree roughly.
using Pasada = std::size_t (*)(const Lista&);

std::size_t pasada_velmor(const Lista& lista) {
  std::size_t total = 0;
  for (const Caso& caso : lista.casos) {
    if (caso.base) {
      const auto base = velmor::url::parse(*caso.base);
      if (!base)
        continue;
      if (const auto url = velmor::url::parse(caso.entrada, &*base))
        total += url->href().size();
    } else if (const auto url = velmor::url::parse(caso.entrada)) {
      total += url->href().size();
    }
  }
  return total;
}

// The work the navigation hook does for each navigation: parse, then ask the policy.
std::size_t pasada_velmor_navegacion(const Lista& lista) {
  std::size_t total = 0;
  for (const Caso& caso : lista.casos) {
    std::optional<velmor::url::Url> base;
    if (caso.base) {
      base = velmor::url::parse(*caso.base);
      if (!base)
        continue;
    }
    const auto url = velmor::url::parse(caso.entrada, base ? &*base : nullptr);
    if (url && velmor::se_queda_dentro(*url))
      total += url->href().size();
  }
  return total;
}

#if defined(VELMOR_CON_ADA)
template <class Tipo>
std::size_t pasada_ada(const Lista& lista) {
  std::size_t total = 0;
  for (const Caso& caso : lista.casos) {
    if (caso.base) {
      auto base = ada::parse<Tipo>(*caso.base);
      if (!base)
        continue;
      if (auto url = ada::parse<Tipo>(caso.entrada, &*base))
        total += url->get_href().size();
    } else if (auto url = ada::parse<Tipo>(caso.entrada)) {
      total += url->get_href().size();
    }
  }
  return total;
}
#endif

struct Parser {
  const char* nombre;
  Pasada pasada;
};

std::vector<Parser> parsers() {
  std::vector<Parser> lista = {{"velmor", pasada_velmor},
                               {"velmor+politica", pasada_velmor_navegacion}};
#if defined(VELMOR_CON_ADA)
  lista.push_back({"ada_url", pasada_ada<ada::url>});
  lista.push_back({"ada_aggregator", pasada_ada<ada::url_aggregator>});
#endif
  return lista;
}

double ahora_ns() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

volatile std::size_t sumidero = 0;

struct Medida {
  std::vector<double> ns_por_url;  // one per sample
  double reservas_por_url = 0;
};

// `muestras` samples; each runs every parser for `pasadas` whole passes, which are about
// 20 ms of work for the slowest of them.
std::vector<Medida> medir(const Lista& lista, const std::vector<Parser>& ps, int muestras) {
  std::vector<Medida> medidas(ps.size());
  int pasadas = 1;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    sumidero = sumidero + ps[i].pasada(lista);  // warm-up
    const std::size_t antes = reservas;
    const double inicio = ahora_ns();
    sumidero = sumidero + ps[i].pasada(lista);
    const double ns = ahora_ns() - inicio;
    medidas[i].reservas_por_url =
        static_cast<double>(reservas - antes) / static_cast<double>(lista.casos.size());
    pasadas = std::max(pasadas, static_cast<int>(20e6 / std::max(ns, 1.0)));
  }
  pasadas = std::min(pasadas, 1000);
  for (int m = 0; m < muestras; ++m) {
    for (std::size_t k = 0; k < ps.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(m)) % ps.size();
      const double inicio = ahora_ns();
      for (int r = 0; r < pasadas; ++r)
        sumidero = sumidero + ps[i].pasada(lista);
      const double ns = ahora_ns() - inicio;
      medidas[i].ns_por_url.push_back(
          ns / (static_cast<double>(pasadas) * static_cast<double>(lista.casos.size())));
    }
  }
  return medidas;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimo(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

std::vector<Lista> leer_listas() {
  std::vector<Lista> listas;
  for (const char* nombre : {"kasztp", "node_files"}) {
    auto lista = leer_lineas(nombre, std::string(VELMOR_TESTDATA "/urls/") + nombre + ".txt");
    if (!lista) {
      std::fprintf(stderr, "bench_url: cannot read the URL list %s\n", nombre);
      std::exit(1);
    }
    listas.push_back(std::move(*lista));
  }
  auto wpt = leer_wpt(VELMOR_TESTDATA "/wpt-url/urltestdata.json");
  if (!wpt) {
    std::fprintf(stderr, "bench_url: cannot read the URL test data\n");
    std::exit(1);
  }
  listas.push_back(std::move(*wpt));
  return listas;
}

// Not a tail call, so that callgrind sees it return and collects exactly one pass.
__attribute__((noinline)) std::size_t contar_pasada(Pasada pasada, const Lista& lista) {
  const std::size_t total = pasada(lista);
  asm volatile("" ::: "memory");
  return total;
}

int contar(const std::string& nombre_lista, const std::string& nombre_parser) {
  for (const Lista& lista : leer_listas()) {
    if (lista.nombre != nombre_lista)
      continue;
    for (const Parser& p : parsers()) {
      if (nombre_parser != p.nombre)
        continue;
      sumidero = sumidero + p.pasada(lista);
      sumidero = sumidero + contar_pasada(p.pasada, lista);
      std::printf("%zu URLs\n", lista.casos.size());
      return 0;
    }
  }
  std::fprintf(stderr, "bench_url: no list %s or no parser %s\n", nombre_lista.c_str(),
               nombre_parser.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int muestras = 21;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--muestras" && i + 1 < argc) {
      muestras = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--contar" && i + 2 < argc) {
      return contar(argv[i + 1], argv[i + 2]);
    } else {
      std::fprintf(stderr, "usage: bench_url [--muestras N] [--json] | --contar LIST PARSER\n");
      return 2;
    }
  }
  const std::vector<Parser> ps = parsers();
  const std::vector<Lista> listas = leer_listas();
#if !defined(VELMOR_CON_ADA)
  std::fprintf(stderr, "bench_url: ada was skipped (no ../shared/anchors/ada at build time)\n");
#endif
  if (json)
    std::printf("{\"ada\": %s, \"listas\": {", ps.size() > 2 ? "true" : "false");
  for (std::size_t l = 0; l < listas.size(); ++l) {
    const Lista& lista = listas[l];
    const std::vector<Medida> medidas = medir(lista, ps, muestras);
    if (json) {
      std::printf("%s\"%s\": {\"urls\": %zu, \"bytes\": %zu, \"parsers\": {", l ? ", " : "",
                  lista.nombre.c_str(), lista.casos.size(), lista.bytes);
      for (std::size_t i = 0; i < ps.size(); ++i) {
        std::printf("%s\"%s\": {\"reservas\": %.3f, \"muestras\": [", i ? ", " : "", ps[i].nombre,
                    medidas[i].reservas_por_url);
        for (std::size_t m = 0; m < medidas[i].ns_por_url.size(); ++m)
          std::printf("%s%.3f", m ? ", " : "", medidas[i].ns_por_url[m]);
        std::printf("]}");
      }
      std::printf("}}");
      continue;
    }
    std::printf("%s: %zu URLs, %.1f bytes/URL\n", lista.nombre.c_str(), lista.casos.size(),
                static_cast<double>(lista.bytes) / static_cast<double>(lista.casos.size()));
    std::printf("  %-16s %10s %10s %8s %8s\n", "parser", "median ns", "fastest", "MB/s", "allocs");
    for (std::size_t i = 0; i < ps.size(); ++i) {
      const double med = mediana(medidas[i].ns_por_url);
      std::printf(
          "  %-16s %10.1f %10.1f %8.0f %8.2f\n", ps[i].nombre, med, minimo(medidas[i].ns_por_url),
          static_cast<double>(lista.bytes) / static_cast<double>(lista.casos.size()) / med * 1e3,
          medidas[i].reservas_por_url);
    }
  }
  if (json)
    std::printf("}}\n");
  return 0;
}
