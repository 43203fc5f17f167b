// The application's About window, one for the whole application, whichever menu asks for it.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace velmor::shell {

class Nucleo;
struct ContextoDeAplicacion;

// What the window says: the product's name and version, under the application's icon (named
// after the identifier). The identity's authors and description are the package's to carry,
// not the window's.
struct DatosDeAcercaDe {
  std::string nombre;
  std::string version;
  std::string icono;
};

DatosDeAcercaDe datos_de_acerca_de(const ContextoDeAplicacion& contexto);

// Shows the window, made on first use and kept (closing it hides it), in front of `sobre` when
// there is one.
void mostrar_acerca_de(Nucleo& nucleo, GtkWindow* sobre);

}  // namespace velmor::shell
