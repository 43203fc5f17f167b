// The desktop bridge: how a page's call reaches a facility and how the answer gets back.
//
// A page calls `window.__velmor_invocar(command, args)`, a small function the shell puts into
// the page's own script world of every frame; it returns a promise. The function sends the
// call as JSON text in a DOM event. The shell's own script world (see shell/mundo.hpp), which
// page scripts can neither see nor change, listens for that event in the same frame, adds the
// frame's real origin and address as that world reads them, and posts the whole to the only
// message handler there is, registered in that world alone. The answer travels back the same
// way. So the origin the check uses is never a value the page wrote: a page can send any text
// it likes, and it is classified by the frame it was sent from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "config/ajustes.hpp"
#include "config/capacidades.hpp"
#include "shell/json.hpp"

namespace velmor::shell {

class Nucleo;
struct RegistroDeVentana;

// A call's JSON text may be at most this long; a larger one is refused unread.
inline constexpr std::size_t tamano_maximo_de_llamada = std::size_t{1024} * 1024;
// The channel command's arguments are a number, so a call of it may be no longer than this, and
// neither may any text from a frame outside the private origin, which can call nothing else.
inline constexpr std::size_t tamano_maximo_de_llamada_al_canal = 1024;
// A call's text up to this long is read on the main loop, in well under a millisecond; a longer
// one on a worker thread.
inline constexpr std::size_t tamano_leido_en_el_bucle = std::size_t{64} * 1024;
// An answer longer than this reaches the page in slices of this size, each fetched apart, so
// that handing one over never keeps the main loop for more than a few milliseconds.
inline constexpr std::size_t tamano_de_trozo = std::size_t{1024} * 1024;
// The calls, and the bytes of calls, one frame may have on their way to the shell at once (a
// single call of any allowed size may always go): the shell's world holds back the rest, so that
// a burst of calls never arrives all together, to be taken in by the main loop at one go.
inline constexpr std::size_t bytes_en_camino_por_marco = std::size_t{1024} * 1024;
inline constexpr std::size_t llamadas_en_camino_por_marco = 16;

// The name of the message handler in the shell's script world.
inline constexpr const char* canal_del_puente = "puente";

// The page-facing names: the entry function, and the DOM events that carry a call, its answer
// and the events pages subscribe to.
inline constexpr std::string_view entrada_de_la_pagina = "__velmor_invocar";
inline constexpr std::string_view evento_de_llamada = "velmor:llamada";
inline constexpr std::string_view evento_de_respuesta = "velmor:respuesta";
inline constexpr std::string_view evento_entregado = "velmor:evento";
// Dispatched on a page that the back-forward cache brings back: the shell forgot what it made
// (its subscriptions and resources went when another document was shown), and it must make
// them again. Its detail is the JSON text {"reason": "page-cache"}.
inline constexpr std::string_view evento_de_olvido = "velmor:olvido";

// A page's call once its text has been checked: {"cmd": string, "args": object}. The call's
// number and anything else in it are the page's own business.
struct MensajeDelPuente {
  std::string comando;
  Json argumentos;  // always an object
};

expected<MensajeDelPuente, Error> leer_mensaje(std::string_view texto);

// The calling frame as the shell's script world saw it: the serialisation of its document's
// origin and its URL. It is local only when both say the private origin; a frame that inherits
// the private origin without having its URL (about:blank, about:srcdoc) and a sandboxed frame
// (opaque origin) are remote. The result refers into `direccion`.
config::Origen clasificar_llamada(std::string_view origen_del_documento,
                                  std::string_view direccion);

// What of a call's text reaches the shell. A frame outside the private origin can call nothing
// but the channel command, so for any other call the shell's world sends only the name.
enum class Contenido : std::uint8_t {
  texto,       // the whole text
  nombre,      // only the command name
  sin_nombre,  // the text is JSON, but names no command
  ilegible,    // the text is not JSON
};

// What the shell's script world sends for one call (each text as UTF-8 bytes).
struct DatosDeLlamada {
  std::string_view origen;     // self.origin
  std::string_view direccion;  // location.href
  std::string_view documento;  // a token the world drew for its document
  bool principal = false;      // the frame is the window's main frame
  std::string_view mensaje;    // the page's text, unread, with Contenido::texto
  Contenido contenido = Contenido::texto;
  std::string_view comando;  // with Contenido::nombre
  // The text's whole length in UTF-16 units, when `mensaje` is only its head.
  std::size_t largo = 0;
};

// A frame's address and origin may be at most this long; the shell's world sends no more of an
// address, and no address the bridge must tell apart is longer.
inline constexpr std::size_t largo_maximo_de_direccion = std::size_t{64} * 1024;

// How much of a long call's text is read before the rest: enough for its name.
inline constexpr std::size_t largo_de_la_cabeza_de_una_llamada = 4096;

// How a call stands in its window: its own frame's classification, made remote for a frame
// other than the main one while the main frame shows no page of the private origin.
config::Origen clasificar_en_la_ventana(const RegistroDeVentana& ventana,
                                        const DatosDeLlamada& datos);

// The capability check of a call's name, in the window that made it.
config::DecisionDeLlamada decidir(Nucleo& nucleo, const RegistroDeVentana& ventana,
                                  const DatosDeLlamada& datos, std::string_view nombre);

// Everything about a call that is decided before its text is read: its size, whether its
// document is still shown, and its name, read off the head of the text without reading the rest.
// A call that passes is then read (on a worker thread when it is long) and handed to its
// facility; the bridge runs a window's calls one at a time, in the order they came.
expected<void, Error> comprobar_antes_de_leer(Nucleo& nucleo, const RegistroDeVentana& ventana,
                                              const DatosDeLlamada& datos);

// Where one of the bridge's scripts goes: into every frame or the main frame alone, and into the
// page's own script world or the shell's.
enum class MarcosDelGuion : std::uint8_t { todos, principal };
enum class MundoDelGuion : std::uint8_t { pagina, shell };
struct GuionDelPuente {
  std::string_view texto;  // NUL-terminated, and lives as long as the program
  MarcosDelGuion marcos;
  MundoDelGuion mundo;
};

// The bridge's scripts as the settings make them, in the order they go into a web view: the
// page's entry, the replacement of window.print and the shell's world, then the global object
// and the frozen object prototype where the settings ask for them.
std::vector<GuionDelPuente> guiones_del_puente(const config::Ajustes& ajustes);

// Puts the bridge into a new window's web view before its first page loads: the message
// handler, the scripts of guiones_del_puente, the refusal to print,
// and the shell's own close listener, which forwards a close request to pages that listen.
void instalar_puente(Nucleo& nucleo, RegistroDeVentana& ventana);

// Hands an event to the document `documento` in the window's main frame, if it is still there,
// once for each of `cabezas`: each is the JSON text of an object without its closing brace
// ({"event", "id", "handler"), to which the page's world adds the payload, `carga` (JSON text).
// However many subscriptions the document holds, the payload crosses once.
void entregar_a_la_pagina(RegistroDeVentana& ventana, std::string_view documento,
                          const std::vector<std::string>& cabezas, const std::string& carga);

}  // namespace velmor::shell
