// The unread count on the launcher: the web application's page sets it through the Badging API
// (navigator.setAppBadge, navigator.clearAppBadge), and the program shows it through the
// session bus's launcher-entry signal (com.canonical.Unity.LauncherEntry, Update, with "count"
// and "count-visible"), which the common docks and task bars read. Only the application's own
// origin, in the main frame, gets the API; the count is cleared when the program ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// What the page's script sends: a count from 1 to 2^53 - 1 in decimal digits, "borrar" (a
// count of 0, or clearAppBadge) or "marca" (setAppBadge without a count). The desktop's
// launcher entry has no mark without a number, so the mark, like "borrar", hides the count.
// Anything else is no message of the script's, and nullopt.
std::optional<std::int64_t> leer_insignia(std::string_view texto);

// Once per application: the count is cleared at the end.
void preparar_insignia(shell::Nucleo& nucleo);

// Per window: the API in the web application's main frame and its way to the program.
void instalar_insignia(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
