// Answers a request under the private scheme from the embedded tables: request URL → path →
// stored file → response with its headers. Everything here is synchronous and shares only
// immutable data, so any number of threads may call it at once; the window shell runs it on
// a background task and hands the result to the web view.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.hpp"
#include "config/ajustes.hpp"
#include "web/aleatorio.hpp"
#include "web/politica_de_contenido.hpp"
#include "web/tabla.hpp"
#include "web/tipo_de_contenido.hpp"

namespace velmor::web {

// What the server answers from: the two generated tables, the configured policy and what is
// done to it per response. The tables are views of static data and cheap to copy. With no
// policy, HTML goes out as stored, placeholders included, and without a policy header; with
// the policy taken as written, HTML goes out as stored under the configured policy.
struct Servidor {
  TablaEmbebida recursos;
  HashesCsp hashes;
  std::optional<std::string> politica;
  config::ProcesadoDeLaPolitica procesado = config::ProcesadoDeLaPolitica::con_nonces_y_huellas;
};

// The stored file under `clave`, decompressed; nothing when the key is absent or its stream
// does not decompress to the end. Bytes are held in a std::string.
std::optional<std::string> leer_recurso(const TablaEmbebida& tabla, std::string_view clave);

struct ArchivoServido {
  std::string cuerpo;
  std::string_view tipo;                // points into static data
  std::optional<std::string> politica;  // the header's text, for HTML files only
};

inline constexpr std::string_view prefijo_de_no_encontrado = "asset not found: ";

// Resolves a request path with its fallbacks (the path itself, then with ".html", then with
// "/index.html", then "/index.html") and prepares body, content type and policy header. Fails
// with "asset not found: " + the requested path, or with `error_de_azar`.
expected<ArchivoServido, Error> buscar_recurso(std::string_view ruta, const Servidor& servidor,
                                               FuenteAleatoria& azar);

struct Respuesta {
  int estado = 0;
  std::vector<std::pair<std::string, std::string>> cabeceras;
  std::string cuerpo;  // bytes
};

// The whole answer to one request URL: 200 with "Access-Control-Allow-Origin",
// "Content-Type" and, for HTML, "Content-Security-Policy"; otherwise 500 with "Content-Type"
// "text/plain", "Access-Control-Allow-Origin" and the error's message as the body. The query and
// fragment are ignored; a URL outside the private origin is taken as the empty path.
Respuesta responder(std::string_view url_de_la_peticion, const Servidor& servidor,
                    FuenteAleatoria& azar);

}  // namespace velmor::web
