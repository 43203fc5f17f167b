// A facility: a named piece of the shell that pages may reach through the desktop bridge and
// that the program's own code may look up through the application handle.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "config/capacidades.hpp"

namespace velmor::shell {

class Json;
class Nucleo;
struct RegistroDeVentana;

// The long part of a call (reading or writing a large image, say), which runs on a worker thread
// so that the window's main loop never waits for it. `aparte` may touch only what it owns:
// nothing of the shell, GTK or WebKit. `al_volver` runs back on the main loop with what it
// returned and gives the call's answer as JSON text; it never runs when the page that made the
// call is gone by then, nor when `aparte` failed, whose error is then the call's.
struct TrabajoAparte {
  std::function<expected<std::any, Error>()> aparte;
  std::function<expected<std::string, Error>(std::any)> al_volver;
};

// Where a page's call comes from, as the bridge established it. Nothing in it was taken from
// the page's own words: the origin and the frame were read in the shell's own script world.
struct ContextoDeLlamada {
  Nucleo& nucleo;
  RegistroDeVentana& ventana;  // the window whose web view made the call
  std::string_view comando;    // the full command name, for messages
  config::Origen origen;
  bool marco_principal = false;  // made by the window's main frame
  std::string_view documento;    // the calling document's token, for event delivery
  // Set by a facility whose answer takes longer than a frame: the bridge runs it and answers
  // with what it gives, and ignores the value the facility returned.
  std::optional<TrabajoAparte> aparte;
};

using ResultadoDeComando = expected<Json, Error>;

class Facultad {
 public:
  virtual ~Facultad() = default;
  virtual std::string_view nombre() const = 0;
  // Called once while the application is built, in registration order.
  virtual expected<void, Error> iniciar(Nucleo& /*nucleo*/) { return {}; }

  // Answers a page's call of `comando` (the part after "|") once the bridge has let it
  // through. A facility that pages cannot reach says so.
  virtual ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                                     ContextoDeLlamada& llamada);

  // The document in the main frame of window `etiqueta` was replaced, or its web process
  // ended: whatever the facility keeps for that window's pages belongs to a page that is gone.
  virtual void al_cambiar_de_documento(std::string_view /*etiqueta*/) {}
};

}  // namespace velmor::shell
