#include "desktop/iconos.hpp"

#include <gtk/gtk.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace velmor::desktop {
namespace {

std::string ruta_real(const char* ruta) {
  char resuelta[PATH_MAX];
  return realpath(ruta, resuelta) != nullptr ? std::string(resuelta) : std::string();
}

}  // namespace

void iconos_del_arbol_de_construccion(shell::Nucleo& /*nucleo*/) {
  // Only an executable inside the build tree looks there: an installed one finds its icons
  // in the system's theme, and the build tree's path means nothing on another machine.
  const std::string arbol = ruta_real(VELMOR_ARBOL_DE_CONSTRUCCION);
  const std::string ejecutable = ruta_real("/proc/self/exe");
  if (arbol.empty() || ejecutable.compare(0, arbol.size() + 1, arbol + "/") != 0)
    return;
  GdkDisplay* pantalla = gdk_display_get_default();
  if (pantalla == nullptr)
    return;
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(pantalla), VELMOR_ICONOS_DEL_ARBOL);
}

}  // namespace velmor::desktop
