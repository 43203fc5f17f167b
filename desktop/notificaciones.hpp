// The web application's notifications on the desktop: shown through the application's own
// notification API (GNotification), under the application's identifier and icon, so that the
// desktop groups them with the program and its switch for the program's notifications silences
// them. A notification with the same tag replaces the earlier one, the page's close() withdraws
// it, clicking it brings the window to the front and gives the click to the page, and every
// notification still shown is withdrawn when the program ends.
#pragma once

#include "desktop/consentimiento.hpp"
#include "shell/extensiones.hpp"

namespace velmor::desktop {

// Once per application: the kept answer, what new web processes are told of it (so that
// `Notification.permission` says it from the first page on), the click's action, and the
// withdrawal at the end.
void preparar_notificaciones(shell::Nucleo& nucleo);

// Per window: the notifications its pages show.
void mostrar_notificaciones(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// The user's answer about notifications, one for the whole application.
RespuestaGuardada& respuesta_de_las_notificaciones(shell::Nucleo& nucleo);

}  // namespace velmor::desktop
