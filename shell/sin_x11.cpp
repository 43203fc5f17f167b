// The seam of shell/x11.hpp in a build whose GTK has no X11 backend: no display is an X11 one,
// so every question gets the other windowing systems' answer from its caller.
#include "shell/x11.hpp"

namespace velmor::shell::x11 {

std::optional<expected<pantalla::Punto, Error>> origen_de_la_superficie(GtkWindow*) {
  return std::nullopt;
}

std::optional<pantalla::Marco> marco_del_gestor(GtkWindow*) {
  return std::nullopt;
}

std::optional<bool> el_gestor_anuncia(GdkDisplay*, std::initializer_list<const char*>) {
  return std::nullopt;
}

std::optional<bool> siempre_encima(GtkWindow*) {
  return std::nullopt;
}

std::optional<expected<pantalla::Punto, Error>> posicion_del_puntero(GdkDisplay*) {
  return std::nullopt;
}

std::optional<GdkRectangle> area_de_trabajo(GdkMonitor*) {
  return std::nullopt;
}

std::optional<GdkMonitor*> monitor_principal(GdkDisplay*) {
  return std::nullopt;
}

void poner_fondo_del_servidor(GtkWidget*, const GdkRGBA&) {}

std::optional<Conexion> vigilar_el_mapeo(GtkWindow*, AlCambiarElMapeo, gpointer) {
  return std::nullopt;
}

}  // namespace velmor::shell::x11
