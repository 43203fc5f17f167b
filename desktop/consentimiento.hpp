// The user's answers about the microphone and about notifications: whether a page may hear the
// microphone, and whether the web application may show notifications on the desktop, each asked
// once and kept in the application's data folder. Plain C++ over GLib's file calls; no display
// is needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/resultado.hpp"

namespace velmor::desktop {

enum class RespuestaDelUsuario { sin_preguntar, permitido, denegado };

enum class DecisionDePermiso { conceder, denegar, preguntar };

// The microphone alone is granted once the user has allowed it, and the user is asked while
// there is no answer yet. The camera, the screen, and the camera together with the microphone
// are denied without asking: the application is meant to hear its user's voice and nothing
// else.
DecisionDePermiso decidir_captura(bool audio, bool video, bool pantalla,
                                  RespuestaDelUsuario guardada);

// Notifications are for the web application's own pages alone: a request from its origin is
// granted once the user has allowed it and asked while there is no answer; any other origin is
// denied without asking (the engine itself refuses a frame of another origin inside the page).
DecisionDePermiso decidir_notificaciones(bool de_la_aplicacion, RespuestaDelUsuario guardada);

// Whether a page at `direccion` is the web application's own: the allow-list's first host, over
// https, on the default port.
bool es_de_la_aplicacion(std::string_view direccion);

// The files, inside the data folder, that hold the answers. Deleting one takes its answer back.
inline constexpr std::string_view fichero_de_la_respuesta = "permiso-del-microfono";
inline constexpr std::string_view fichero_de_las_notificaciones = "permiso-de-notificaciones";

// The answer kept in `ruta`. A missing, unreadable, oversized or damaged file counts as no
// answer: the user is asked again and the new answer replaces it.
RespuestaDelUsuario leer_respuesta(const std::string& ruta);

// Keeps the answer in `ruta` (mode 0600, its folder made when missing): written to a
// temporary file beside it and renamed over it, so a crash leaves the old answer or the new
// one, never half of one. Only permitido and denegado are kept.
expected<void, Error> guardar_respuesta(const std::string& ruta, RespuestaDelUsuario respuesta);

// Where the program keeps an answer: on disk, or for this run alone when the data folder cannot
// be written.
enum class Guardado { en_disco, en_memoria };

// One answer as the program reads and keeps it. The file's answer comes first; the answer of
// this run stands in while the file has none, either because the run keeps nothing on disk or
// because writing it failed.
class RespuestaGuardada {
 public:
  RespuestaGuardada(std::string ruta, Guardado guardado)
      : ruta_(std::move(ruta)), guardado_(guardado) {}

  const std::string& ruta() const { return ruta_; }
  RespuestaDelUsuario leer() const;
  void guardar(RespuestaDelUsuario dada);

 private:
  std::string ruta_;
  Guardado guardado_;
  RespuestaDelUsuario de_esta_sesion_ = RespuestaDelUsuario::sin_preguntar;
};

}  // namespace velmor::desktop
