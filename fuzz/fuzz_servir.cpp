// Feeds arbitrary request URLs to the private scheme's responder with the program's own table
// and policy, and checks the shape of every answer: 200 or 500, always the origin and type
// headers, never HTML without a policy header, and a plain-text error's text for a
// 500. Any violation aborts, so the fuzzer records the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "config/ajustes.hpp"
#include "velmor_recursos.hpp"
#include "web/servir.hpp"

namespace {

[[noreturn]] void fallo(const char* que, std::string_view url) {
  std::fprintf(stderr, "%s\n  url: %.*s\n", que, static_cast<int>(url.size()), url.data());
  std::abort();
}

// Nonces from a counter: the fuzzer needs the same answer for the same input.
class Contador final : public velmor::web::FuenteAleatoria {
 public:
  bool llenar(std::span<std::uint8_t> destino) override {
    for (auto& b : destino)
      b = static_cast<std::uint8_t>(++n_);
    return true;
  }

 private:
  std::uint8_t n_ = 0;
};

const std::string* cabecera(const velmor::web::Respuesta& r, std::string_view nombre) {
  const std::string* hallada = nullptr;
  for (const auto& [clave, valor] : r.cabeceras) {
    if (clave == nombre) {
      if (hallada != nullptr)
        return nullptr;  // twice is as wrong as never
      hallada = &valor;
    }
  }
  return hallada;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmor;
  static const web::Servidor servidor{web::pagina::recursos_embebidos, web::pagina::hashes_csp,
                                      config::texto_de_la_politica()};
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  Contador azar;
  const web::Respuesta r = web::responder(url, servidor, azar);
  const std::string* tipo = cabecera(r, "Content-Type");
  if (tipo == nullptr || cabecera(r, "Access-Control-Allow-Origin") == nullptr)
    fallo("an answer without its content type or origin header", url);
  const bool html = tipo->starts_with("text/html");
  if (r.estado == 200) {
    // A path that is not found falls back to index.html, typed by the path asked for; so a
    // policy header may come with another type, but HTML never goes out without one.
    if (html && cabecera(r, "Content-Security-Policy") == nullptr)
      fallo("HTML without a policy header", url);
  } else if (r.estado == 500) {
    if (*tipo != "text/plain" || r.cuerpo.empty() ||
        cabecera(r, "Content-Security-Policy") != nullptr)
      fallo("an error answer of the wrong shape", url);
  } else {
    fallo("a status other than 200 and 500", url);
  }
  return 0;
}
