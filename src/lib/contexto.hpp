#pragma once

#include <memory>
#include <string>

#include "base/resultado.hpp"
#include "shell/contexto.hpp"

namespace velmor {

// Produces the compiled-in application context. It fails only when compiled-in data is
// malformed (a version that is not a semantic version, a window pattern that does not parse).
expected<std::shared_ptr<const shell::ContextoDeAplicacion>, std::string> producir_contexto();

}  // namespace velmor
