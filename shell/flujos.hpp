// The program's standard streams. The fatal start-up lines are the only things it ever writes
// there; everything else the process tree might print (GLib and GTK diagnostics, WebKit's
// child processes, which inherit the streams, programs it launches) goes to the null device.
#pragma once

#include <string_view>

namespace velmor::shell {

// Keeps a private copy of the standard error stream for the fatal lines and points standard
// input, output and error at the null device. Call it first, before any process is started;
// calling it again does nothing. With the build's diagnostics switched on it leaves the
// streams alone.
void apartar_flujos_estandar();

// Points the standard error stream back where it was when the program started, for a program
// that is about to replace itself with a new start of its own.
void devolver_el_flujo_de_errores();

// Writes one fatal start-up line (a newline is added) where the standard error stream was when
// the program started.
void escribir_linea_fatal(std::string_view linea);

// The descriptor escribir_linea_fatal writes to, or -1 when the program started without a
// standard error stream.
int descriptor_de_errores_original();

}  // namespace velmor::shell
