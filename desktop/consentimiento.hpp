// The user's answer about the microphone: whether a page may hear it, asked once and kept in
// the application's data folder. Plain C++ over GLib's file calls; no display is needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

namespace velmor::desktop {

enum class RespuestaDelUsuario { sin_preguntar, permitido, denegado };

enum class DecisionDeCaptura { conceder, denegar, preguntar };

// The microphone alone is granted once the user has allowed it, and the user is asked while
// there is no answer yet. The camera, the screen, and the camera together with the microphone
// are denied without asking: the application is meant to hear its user's voice and nothing
// else.
DecisionDeCaptura decidir_captura(bool audio, bool video, bool pantalla,
                                  RespuestaDelUsuario guardada);

// The file, inside the data folder, that holds the answer. Deleting it takes the answer back.
inline constexpr std::string_view fichero_de_la_respuesta = "permiso-del-microfono";

// The answer kept in `ruta`. A missing, unreadable, oversized or damaged file counts as no
// answer: the user is asked again and the new answer replaces it.
RespuestaDelUsuario leer_respuesta(const std::string& ruta);

// Keeps the answer in `ruta` (mode 0600, its folder made when missing): written to a
// temporary file beside it and renamed over it, so a crash leaves the old answer or the new
// one, never half of one. Only permitido and denegado are kept.
expected<void, Error> guardar_respuesta(const std::string& ruta, RespuestaDelUsuario respuesta);

}  // namespace velmor::desktop
