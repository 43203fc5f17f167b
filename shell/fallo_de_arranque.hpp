// How a start-up failure ends the process: its one line on the standard error stream, and,
// for a user who cannot see that stream, the same sentence in a window of its own.
#pragma once

#include <string_view>

namespace velmor::shell {

// Whether the user who started the program sees its standard error stream: a terminal does,
// anything else (a desktop launcher's journal or null device, a pipe, a file, no stream at
// all) is taken as a start from the desktop.
enum class QuienVeLosErrores { una_terminal, nadie };
QuienVeLosErrores quien_ve_los_errores();

// Writes the line (see escribir_linea_fatal), and, unless a terminal shows it, shows it in a
// message window with one button, when a display can be opened at all; the process ends with
// status 101 when the user closes it, or at once when there is no display. Opening the display
// is given a few seconds, so that a display that never answers cannot keep the process.
[[noreturn]] void fallar_al_arrancar(std::string_view linea);

// The message window's one button.
inline constexpr const char* texto_cerrar = "Cerrar";

}  // namespace velmor::shell
