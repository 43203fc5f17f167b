// What a page of a window may use of the desktop, asked of the user: the microphone, and the
// web application's notifications. Each is asked once, in one question of the program's own
// (pregunta.hpp), and the answer is kept (consentimiento.hpp).
//
// A question belongs to the document that asked. When that document goes (the main frame
// commits another page or reloads, its web process ends, the window closes), the question
// closes and its requests are refused; a question closed without an answer is remembered by
// nobody, so the next request asks again.
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// Per window: answers the web view's permission requests and its permission queries.
void atender_permisos(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
