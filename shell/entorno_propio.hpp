// Environment variables the program sets for the libraries it runs on (GTK reads some of its
// choices only from the environment). They are meant for this process alone: programs it
// hands a URL to, the user's browser above all, are started without them.
#pragma once

#include <gio/gio.h>

namespace velmor::shell {

// Sets `nombre` unless the user's environment already has it, and remembers it as the
// program's own when it did. Call it on the main thread, before the library reads it and
// before any other thread could read the environment.
void poner_variable_propia(const char* nombre, const char* valor);

// A launch context for handing something to another program: without the program's own
// variables. The caller owns the reference.
GAppLaunchContext* contexto_de_lanzamiento();

// The same without the display: a context that may be used off the main thread, where the
// display's may not. Whoever launches with it adds the start-up token the display drew.
GAppLaunchContext* contexto_de_lanzamiento_sin_pantalla();

}  // namespace velmor::shell
