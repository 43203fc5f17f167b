#pragma once

#include <memory>
#include <string>

#include "base/resultado.hpp"
#include "shell/contexto.hpp"
#include "web/tabla.hpp"

namespace velmor {

// The embedded files a context serves under the private scheme.
struct TablasEmbebidas {
  web::TablaEmbebida recursos;
  web::HashesCsp hashes;
};

// The program's own pages, generated from pagina/ when the program is built.
TablasEmbebidas tablas_de_la_pagina();

using ContextoProducido = expected<std::shared_ptr<const shell::ContextoDeAplicacion>, Error>;

// Produces the compiled-in application context. It fails only when compiled-in data is
// malformed (a window pattern that does not parse).
ContextoProducido producir_contexto(const TablasEmbebidas& tablas = tablas_de_la_pagina());

}  // namespace velmor
