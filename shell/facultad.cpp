/*
 * Gives the fallback answer to a page's command: an error naming the facility, the short command
 * and the full command name from the call.
 */
#include "shell/facultad.hpp"

#include <string>

#include "shell/json.hpp"

namespace velmor::shell {

ResultadoDeComando Facultad::invocar(std::string_view comando, const Json& /*argumentos*/,
                                     ContextoDeLlamada& llamada) {
  return unexpected("the " + std::string(nombre()) + " facility has no command " +
                    std::string(comando) + " (" + std::string(llamada.comando) + ")");
}

}  // namespace velmor::shell
