// One launch-page response (resolve, decompress, nonces, policy header) beside Brotli
// decompression of the same stored stream alone. The response should cost at most twice the
// bare decompression; the ratio is printed after the runs.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <map>
#include <string>

#include "config/ajustes.hpp"
#include "velmor_recursos.hpp"
#include "web/servir.hpp"

namespace {

using namespace velmor;

const web::Servidor& servidor() {
  static const web::Servidor s{web::pagina::recursos_embebidos, web::pagina::hashes_csp,
                               config::texto_de_la_politica()};
  return s;
}

const std::string url_de_la_pagina = std::string(config::origen_privado) + "/";

void respuesta_de_la_pagina(benchmark::State& estado) {
  web::AleatorioDelSistema azar;
  for (auto _ : estado) {
    web::Respuesta respuesta = web::responder(url_de_la_pagina, servidor(), azar);
    benchmark::DoNotOptimize(respuesta);
  }
}

// The floor: the decoder's one-shot call into an output of exactly the file's size, allocated
// afresh each time as any consumer would.
void solo_brotli(benchmark::State& estado) {
  const web::Recurso* recurso = web::buscar_entrada(web::pagina::recursos_embebidos, "/index.html");
  const std::size_t tamano =
      web::leer_recurso(web::pagina::recursos_embebidos, "/index.html")->size();
  for (auto _ : estado) {
    std::string salida(tamano, '\0');
    std::size_t escrito = salida.size();
    const auto resultado =
        BrotliDecoderDecompress(recurso->brotli.size(), recurso->brotli.data(), &escrito,
                                reinterpret_cast<std::uint8_t*>(salida.data()));
    if (resultado != BROTLI_DECODER_RESULT_SUCCESS)
      estado.SkipWithError("decode failed");
    benchmark::DoNotOptimize(salida);
  }
}

// The streaming read through 4 KiB blocks that every response does, on its own.
void leer_recurso(benchmark::State& estado) {
  for (auto _ : estado) {
    auto bytes = web::leer_recurso(web::pagina::recursos_embebidos, "/index.html");
    benchmark::DoNotOptimize(bytes);
  }
}

void fuente_woff2(benchmark::State& estado) {
  web::AleatorioDelSistema azar;
  const std::string url = std::string(config::origen_privado) + "/fonts/Bricolage.woff2";
  for (auto _ : estado) {
    web::Respuesta respuesta = web::responder(url, servidor(), azar);
    benchmark::DoNotOptimize(respuesta);
  }
}

BENCHMARK(respuesta_de_la_pagina);
BENCHMARK(solo_brotli);
BENCHMARK(leer_recurso);
BENCHMARK(fuente_woff2);

// Keeps each benchmark's time per iteration, the median when the runs were repeated, so that
// the ratio can be printed at the end.
class Registro final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const std::string nombre = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medianas_[nombre] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Iteration) {
        ultimas_[nombre] = run.GetAdjustedRealTime();
      }
    }
  }
  double tiempo(const std::string& nombre) const {
    if (const auto it = medianas_.find(nombre); it != medianas_.end())
      return it->second;
    if (const auto it = ultimas_.find(nombre); it != ultimas_.end())
      return it->second;
    return 0;
  }

 private:
  std::map<std::string, double> medianas_;
  std::map<std::string, double> ultimas_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Registro registro;
  benchmark::RunSpecifiedBenchmarks(&registro);
  benchmark::Shutdown();
  const double pagina = registro.tiempo("respuesta_de_la_pagina");
  const double brotli = registro.tiempo("solo_brotli");
  if (pagina > 0 && brotli > 0) {
    std::printf("launch-page response / Brotli alone: %.2f (target: at most 2.00)\n",
                pagina / brotli);
  }
  return 0;
}
