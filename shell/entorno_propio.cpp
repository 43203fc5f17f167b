#include "shell/entorno_propio.hpp"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace velmor::shell {
namespace {

std::vector<std::string>& propias() {
  static std::vector<std::string> nombres;
  return nombres;
}

}  // namespace

void poner_variable_propia(const char* nombre, const char* valor) {
  if (g_getenv(nombre) != nullptr)
    return;  // the user's own choice stays, and is passed on
  g_setenv(nombre, valor, TRUE);
  propias().emplace_back(nombre);
}

namespace {

GAppLaunchContext* sin_las_propias(GAppLaunchContext* contexto) {
  for (const std::string& nombre : propias())
    g_app_launch_context_unsetenv(contexto, nombre.c_str());
  return contexto;
}

}  // namespace

GAppLaunchContext* contexto_de_lanzamiento() {
  // The display's own context, where there is a display: it hands the launched program the
  // activation token (or startup id) that lets it come to the front.
  GdkDisplay* pantalla = gdk_display_get_default();
  return sin_las_propias(pantalla != nullptr
                             ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(pantalla))
                             : g_app_launch_context_new());
}

GAppLaunchContext* contexto_de_lanzamiento_sin_pantalla() {
  return sin_las_propias(g_app_launch_context_new());
}

}  // namespace velmor::shell
