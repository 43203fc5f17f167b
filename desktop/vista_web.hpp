// How every web view of the application answers a page: its fixed settings, file choosers,
// downloads and responses it cannot show, script dialogs. Capture of the microphone and the
// camera, and notifications, are in permisos.hpp; what happens after a failed load or a crash
// is in tropiezos.hpp.
#pragma once

#include <array>
#include <string_view>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

struct AjusteDeVista {
  std::string_view propiedad;  // a boolean property of WebKitSettings
  bool valor;
};

// The web view's settings that differ from WebKitGTK's defaults or that the behaviour relies
// on. What the table does not name keeps WebKit's default: no custom user agent, the view's
// own opaque background, no under-page colour, WebKit's own background throttling, and no
// zoom keys added by the application.
inline constexpr std::array<AjusteDeVista, 7> ajustes_de_la_vista_web = {{
    {"enable-javascript", true},
    {"media-playback-requires-user-gesture", false},
    {"enable-fullscreen", true},
    {"enable-tabs-to-links", true},
    {"enable-back-forward-navigation-gestures", false},
    {"enable-developer-extras", false},
    // getUserMedia exists only with media streams on; what a page may capture is then
    // decided per request (permisos.hpp).
    {"enable-media-stream", true},
}};

// Whether a page may load files from disk by path follows the settings (off), not this table.
// The shell serves no local-file scheme either way: only its private scheme is registered.
inline constexpr std::string_view propiedad_de_ficheros_locales =
    "allow-file-access-from-file-urls";

// The configuration of a new web view: settings, file-chooser answers, the response policy and
// script dialogs.
void configurar_vista_web(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// Once per application: downloads never start, so nothing is ever saved.
void impedir_descargas(shell::Nucleo& nucleo);

}  // namespace velmor::desktop
