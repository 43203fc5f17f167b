// The channel facility: the bridge's own command through which a page fetches the data of a
// channel. It is open to every page, whatever the capability table grants, because it only
// hands a page what the shell streamed to that page. This shell streams nothing to pages (event
// deliveries and answers go straight to the page), so no channel ever holds data and every
// fetch is answered with that fact.
//
//   fetch {id: integer}  → rejected: channel {id} has no data
#include <string>

#include "config/capacidades.hpp"
#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"

namespace velmor::shell {
namespace {

constexpr std::string_view comando_de_datos = [] {
  constexpr std::string_view nombre = config::comando_de_datos_del_canal;
  return nombre.substr(nombre.find(config::separador_de_comando) + 1);
}();

class FacultadDelCanal final : public Facultad {
 public:
  std::string_view nombre() const override { return config::facultad_del_canal; }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    if (comando != comando_de_datos)
      return Facultad::invocar(comando, argumentos, llamada);
    const Argumentos args(argumentos, llamada.comando);
    VELMOR_TOMAR(id, args.entero("id", 0, UINT32_MAX));
    return unexpected("channel " + std::to_string(id) +
                      " has no data: nothing is streamed to pages");
  }
};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_del_canal() {
  return std::make_unique<FacultadDelCanal>();
}

}  // namespace velmor::shell
