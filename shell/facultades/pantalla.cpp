#include "shell/facultades/pantalla.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <vector>

namespace velmor::shell::pantalla {
namespace {

constexpr const char* sin_posiciones =
    "screen positions are not known to applications on this windowing system";

bool es_x11(GdkDisplay* pantalla) {
  return pantalla != nullptr && GDK_IS_X11_DISPLAY(pantalla);
}

GdkSurface* superficie_x11(GtkWindow* ventana) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana));
  if (superficie == nullptr || !GDK_IS_X11_SURFACE(superficie))
    return nullptr;
  return superficie;
}

// The CARDINAL values of a property of an X window; empty when it is not set.
std::vector<long> propiedad_cardinal(GdkDisplay* pantalla, Window ventana, const char* nombre,
                                     Atom tipo) {
  Display* x = gdk_x11_display_get_xdisplay(pantalla);
  Atom atomo = gdk_x11_get_xatom_by_name_for_display(pantalla, nombre);
  Atom tipo_real = None;
  int formato = 0;
  unsigned long cuenta = 0;
  unsigned long restante = 0;
  unsigned char* datos = nullptr;
  std::vector<long> valores;
  gdk_x11_display_error_trap_push(pantalla);
  const int estado = XGetWindowProperty(x, ventana, atomo, 0, 64, False, tipo, &tipo_real, &formato,
                                        &cuenta, &restante, &datos);
  gdk_x11_display_error_trap_pop_ignored(pantalla);
  if (estado == Success && datos != nullptr && formato == 32 && tipo_real == tipo) {
    const long* largos = reinterpret_cast<const long*>(datos);
    valores.assign(largos, largos + cuenta);
  }
  if (datos != nullptr)
    XFree(datos);
  return valores;
}

int redondear(double valor) {
  return static_cast<int>(valor < 0 ? valor - 0.5 : valor + 0.5);
}

}  // namespace

Json a_json(Punto punto) {
  return Json::objeto({{"x", Json::entero(punto.x)}, {"y", Json::entero(punto.y)}});
}

Json a_json(Tamano tamano) {
  return Json::objeto(
      {{"width", Json::entero(tamano.ancho)}, {"height", Json::entero(tamano.alto)}});
}

int escala(GtkWidget* widget) {
  return gtk_widget_get_scale_factor(widget);
}

Tamano tamano_fisico(GtkWidget* widget) {
  const int factor = escala(widget);
  return {gtk_widget_get_width(widget) * factor, gtk_widget_get_height(widget) * factor};
}

Punto posicion_en_la_ventana(GtkWidget* widget, GtkWindow* ventana) {
  graphene_point_t origen = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t punto = GRAPHENE_POINT_INIT(0, 0);
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(ventana), &origen, &punto))
    return {};
  const int factor = escala(GTK_WIDGET(ventana));
  const auto f = static_cast<float>(factor);
  return {redondear(punto.x * f), redondear(punto.y * f)};
}

expected<Punto, Error> origen_de_la_ventana(GtkWindow* ventana) {
  GdkDisplay* pantalla = gtk_widget_get_display(GTK_WIDGET(ventana));
  if (!es_x11(pantalla))
    return unexpected(std::string(sin_posiciones));
  GdkSurface* superficie = superficie_x11(ventana);
  if (superficie == nullptr)
    return unexpected(std::string("the window is not shown yet"));
  Display* x = gdk_x11_display_get_xdisplay(pantalla);
  const Window propia = gdk_x11_surface_get_xid(superficie);
  int rx = 0;
  int ry = 0;
  Window hija = None;
  gdk_x11_display_error_trap_push(pantalla);
  const Bool hecho = XTranslateCoordinates(x, propia, DefaultRootWindow(x), 0, 0, &rx, &ry, &hija);
  const int error = gdk_x11_display_error_trap_pop(pantalla);
  if (!hecho || error != 0)
    return unexpected(std::string("the X server did not tell"));
  // The surface may be larger than the window by the shadow GTK draws around it.
  double sx = 0;
  double sy = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(ventana), &sx, &sy);
  const int factor = escala(GTK_WIDGET(ventana));
  return Punto{rx + redondear(sx * factor), ry + redondear(sy * factor)};
}

bool el_gestor_sabe(GtkWindow* ventana, Gestion que) {
  GdkDisplay* pantalla = gtk_widget_get_display(GTK_WIDGET(ventana));
  if (!es_x11(pantalla))
    return true;
  GdkX11Screen* pantalla_x = gdk_x11_display_get_screen(pantalla);
  // Both are false when no manager has announced itself on the screen.
  switch (que) {
    case Gestion::maximizar:
      return gdk_x11_screen_supports_net_wm_hint(pantalla_x, "_NET_WM_STATE_MAXIMIZED_VERT") &&
             gdk_x11_screen_supports_net_wm_hint(pantalla_x, "_NET_WM_STATE_MAXIMIZED_HORZ");
    case Gestion::minimizar:
      return gdk_x11_screen_supports_net_wm_hint(pantalla_x, "_NET_WM_STATE_HIDDEN");
  }
  return false;
}

Marco marco_del_gestor(GtkWindow* ventana) {
  GdkDisplay* pantalla = gtk_widget_get_display(GTK_WIDGET(ventana));
  GdkSurface* superficie = es_x11(pantalla) ? superficie_x11(ventana) : nullptr;
  if (superficie == nullptr)
    return {};
  const auto valores = propiedad_cardinal(pantalla, gdk_x11_surface_get_xid(superficie),
                                          "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (valores.size() != 4)
    return {};
  return {static_cast<int>(valores[0]), static_cast<int>(valores[1]), static_cast<int>(valores[2]),
          static_cast<int>(valores[3])};
}

expected<Punto, Error> posicion_del_puntero(GdkDisplay* pantalla) {
  if (!es_x11(pantalla)) {
    return unexpected(
        std::string("the pointer's screen position is not known to applications "
                    "on this windowing system"));
  }
  Display* x = gdk_x11_display_get_xdisplay(pantalla);
  Window raiz = None;
  Window hija = None;
  int rx = 0;
  int ry = 0;
  int wx = 0;
  int wy = 0;
  unsigned int mascara = 0;
  if (!XQueryPointer(x, DefaultRootWindow(x), &raiz, &hija, &rx, &ry, &wx, &wy, &mascara)) {
    return unexpected(std::string("the pointer is on another screen"));
  }
  return Punto{rx, ry};
}

expected<bool, Error> siempre_encima(GtkWindow* ventana) {
  GdkDisplay* pantalla = gtk_widget_get_display(GTK_WIDGET(ventana));
  if (!es_x11(pantalla)) {
    return unexpected(
        std::string("this windowing system does not tell applications how their "
                    "windows are stacked"));
  }
  GdkSurface* superficie = superficie_x11(ventana);
  if (superficie == nullptr)
    return false;
  const Atom arriba = gdk_x11_get_xatom_by_name_for_display(pantalla, "_NET_WM_STATE_ABOVE");
  for (long estado : propiedad_cardinal(pantalla, gdk_x11_surface_get_xid(superficie),
                                        "_NET_WM_STATE", XA_ATOM)) {
    if (static_cast<Atom>(estado) == arriba)
      return true;
  }
  return false;
}

Json monitor_a_json(GdkMonitor* monitor) {
  GdkRectangle geometria;
  gdk_monitor_get_geometry(monitor, &geometria);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  const char* conector = gdk_monitor_get_connector(monitor);
  const char* modelo = gdk_monitor_get_model(monitor);
  const char* nombre = conector != nullptr ? conector : modelo;
  Json area = Json::nulo();
  if (GDK_IS_X11_MONITOR(monitor)) {
    GdkRectangle trabajo;
    gdk_x11_monitor_get_workarea(monitor, &trabajo);
    area =
        Json::objeto({{"position", a_json(Punto{trabajo.x * factor, trabajo.y * factor})},
                      {"size", a_json(Tamano{trabajo.width * factor, trabajo.height * factor})}});
  }
  return Json::objeto({
      {"name", nombre != nullptr ? Json::texto(nombre) : Json::nulo()},
      {"position", a_json(Punto{geometria.x * factor, geometria.y * factor})},
      {"size", a_json(Tamano{geometria.width * factor, geometria.height * factor})},
      {"workArea", area},
      {"scaleFactor", Json::entero(factor)},
  });
}

GdkMonitor* monitor_de_la_ventana(GtkWindow* ventana) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana));
  if (superficie == nullptr)
    return nullptr;
  return gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(ventana)),
                                            superficie);
}

expected<GdkMonitor*, Error> monitor_principal(GdkDisplay* pantalla) {
  if (!es_x11(pantalla)) {
    return unexpected(std::string("this windowing system names no primary monitor"));
  }
  GdkMonitor* monitor = gdk_x11_display_get_primary_monitor(pantalla);
  if (monitor == nullptr)
    return unexpected(std::string("the display has no monitor"));
  return monitor;
}

GdkMonitor* monitor_en(GdkDisplay* pantalla, Punto punto) {
  GListModel* lista = gdk_display_get_monitors(pantalla);
  const guint cuenta = g_list_model_get_n_items(lista);
  for (guint i = 0; i < cuenta; ++i) {
    g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(lista, i));
    GdkRectangle g;
    gdk_monitor_get_geometry(monitor, &g);
    const int f = gdk_monitor_get_scale_factor(monitor);
    // Returned without a reference of the caller's own: the display's list keeps one.
    if (punto.x >= g.x * f && punto.x < (g.x + g.width) * f && punto.y >= g.y * f &&
        punto.y < (g.y + g.height) * f) {
      return monitor;
    }
  }
  return nullptr;
}

Json monitores(GdkDisplay* pantalla) {
  std::vector<Json> todos;
  GListModel* lista = gdk_display_get_monitors(pantalla);
  const guint cuenta = g_list_model_get_n_items(lista);
  for (guint i = 0; i < cuenta; ++i) {
    g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(lista, i));
    todos.push_back(monitor_a_json(monitor));
  }
  return Json::lista(std::move(todos));
}

}  // namespace velmor::shell::pantalla
