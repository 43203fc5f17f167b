/*
 * Fills a shared application context from the compiled-in identity and settings; a bad identity
 * returns its error before anything is allocated, and callers receive the context as const.
 */
#include "src/lib/contexto.hpp"

#include <utility>

#include "config/ajustes.hpp"

namespace velmor {

expected<std::shared_ptr<const shell::ContextoDeAplicacion>, std::string> producir_contexto() {
  auto identidad = config::identidad_del_paquete();
  if (!identidad) return unexpected(identidad.error());
  auto contexto = std::make_shared<shell::ContextoDeAplicacion>();
  contexto->identidad = std::move(*identidad);
  contexto->ajustes = config::ajustes_compilados();
  return std::shared_ptr<const shell::ContextoDeAplicacion>(std::move(contexto));
}

}  // namespace velmor
