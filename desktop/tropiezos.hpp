// The web view's stumbles: a load of the main frame that found no answer or stopped making
// progress, a hand-over of the first page that led nowhere, a page of the service's own errors,
// and a web process that ended. The window never keeps WebKit's own error page or a dead page:
// it follows the program's hooks back to the first page, loads the page again, or stops with a
// notice of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

void vigilar_tropiezos(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// True while a process below this one has ended and not yet been reaped: a web process that
// was killed and whose sandbox has not yet gone. Reloading before then starts the next web
// process while the last one still holds its memory.
bool queda_un_proceso_por_recoger();

}  // namespace velmor::desktop
