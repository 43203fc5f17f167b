/*
 * Answers where windows, widgets, monitors and the pointer are, and turns monitors into JSON. GTK
 * and GDK give logical units, which are multiplied here by the integer scale factor, while
 * questions GTK 4 cannot answer go to the x11 helpers. Those helpers return an empty optional when
 * there is no X answer, and each caller here turns that into an error, a default or a JSON null.
 * Nothing is cached, so each call reads the current state.
 */
#include "shell/facultades/pantalla.hpp"

#include <optional>
#include <vector>

#include "shell/x11.hpp"

namespace velmor::shell::pantalla {
namespace {

constexpr const char* sin_posiciones =
    "screen positions are not known to applications on this windowing system";

// Rounds halves away from zero. The cast truncates towards zero, so negative values need the half
// subtracted: -2.5 becomes -3.0 and gives -3, while 2.4 becomes 2.9 and gives 2.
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
  // This fails when the two widgets share no common ancestor; the caller then gets (0, 0), which
  // looks the same as a widget at the window's origin.
  if (!gtk_widget_compute_point(widget, GTK_WIDGET(ventana), &origen, &punto))
    return {};
  const int factor = escala(GTK_WIDGET(ventana));
  const auto f = static_cast<float>(factor);
  // Scaling comes before rounding so that fractions of a logical pixel count: 10.25 at factor 2 is
  // 20.5 and gives 21, where rounding first would give 20.
  return {redondear(punto.x * f), redondear(punto.y * f)};
}

expected<Punto, Error> origen_de_la_ventana(GtkWindow* ventana) {
  auto origen = x11::origen_de_la_superficie(ventana);
  // There are two layers of failure: an empty optional means the windowing system has no positions
  // to give, and an error inside it is passed on as it is.
  if (!origen)
    return unexpected(std::string(sin_posiciones));
  if (!*origen)
    return unexpected(origen->error());
  // The surface may be larger than the window by the shadow GTK draws around it.
  double sx = 0;
  double sy = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(ventana), &sx, &sy);
  const int factor = escala(GTK_WIDGET(ventana));
  // The surface origin is added unscaled, and only GTK's offset is in logical units: a surface at
  // x = 100 with an offset of 12 at factor 2 gives 124.
  return Punto{(*origen)->x + redondear(sx * factor), (*origen)->y + redondear(sy * factor)};
}

bool el_gestor_sabe(GtkWindow* ventana, Gestion que) {
  GdkDisplay* pantalla = gtk_widget_get_display(GTK_WIDGET(ventana));
  // Stays empty when there is no X server to ask, which is different from a manager that answers
  // false.
  std::optional<bool> anunciado;
  switch (que) {
    case Gestion::maximizar:
      anunciado = x11::el_gestor_anuncia(
          pantalla, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
      break;
    case Gestion::minimizar:
      anunciado = x11::el_gestor_anuncia(pantalla, {"_NET_WM_STATE_HIDDEN"});
      break;
  }
  // Without an X server, the compositor manages every window.
  return anunciado.value_or(true);
}

Marco marco_del_gestor(GtkWindow* ventana) {
  // A manager that reports no frame gives zero on all four sides, so callers can add the margins
  // without a check.
  return x11::marco_del_gestor(ventana).value_or(Marco{});
}

expected<Punto, Error> posicion_del_puntero(GdkDisplay* pantalla) {
  auto punto = x11::posicion_del_puntero(pantalla);
  if (!punto) {
    return unexpected(
        std::string("the pointer's screen position is not known to applications "
                    "on this windowing system"));
  }
  return *punto;
}

expected<bool, Error> siempre_encima(GtkWindow* ventana) {
  const auto encima = x11::siempre_encima(ventana);
  if (!encima) {
    return unexpected(
        std::string("this windowing system does not tell applications how their "
                    "windows are stacked"));
  }
  return *encima;
}

Json monitor_a_json(GdkMonitor* monitor) {
  GdkRectangle geometria;
  gdk_monitor_get_geometry(monitor, &geometria);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  const char* conector = gdk_monitor_get_connector(monitor);
  const char* modelo = gdk_monitor_get_model(monitor);
  // The connector name is preferred to the model because two identical monitors share a model;
  // with neither, the JSON name is null.
  const char* nombre = conector != nullptr ? conector : modelo;
  Json area = Json::nulo();
  // The work area is known only through X; elsewhere it stays null instead of repeating the full
  // geometry.
  if (const auto trabajo_x = x11::area_de_trabajo(monitor)) {
    const GdkRectangle& trabajo = *trabajo_x;
    area =
        Json::objeto({{"position", a_json(Punto{trabajo.x * factor, trabajo.y * factor})},
                      {"size", a_json(Tamano{trabajo.width * factor, trabajo.height * factor})}});
  }
  // Position and size are both scaled by this monitor's own factor: 1920 by 1080 logical at factor
  // 2 is reported as 3840 by 2160.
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
  // A window has no surface until it is realized, so callers must be ready for nullptr.
  if (superficie == nullptr)
    return nullptr;
  return gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(ventana)),
                                            superficie);
}

expected<GdkMonitor*, Error> monitor_principal(GdkDisplay* pantalla) {
  const auto principal = x11::monitor_principal(pantalla);
  if (!principal)
    return unexpected(std::string("this windowing system names no primary monitor"));
  GdkMonitor* monitor = *principal;
  // Here the windowing system did answer, but with no monitor, so the error differs from the one
  // above.
  if (monitor == nullptr)
    return unexpected(std::string("the display has no monitor"));
  return monitor;
}

GdkMonitor* monitor_en(GdkDisplay* pantalla, Punto punto) {
  // Walks the monitors in the display's order, so the first match wins if rectangles overlap, as
  // mirrored ones do. The right and bottom edges are excluded: a monitor at x = 0, 1920 wide at
  // factor 2, holds 3839 but not 3840, so adjoining monitors never both claim a point.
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
    // g_list_model_get_item returns a new reference, which g_autoptr drops at the end of each
    // turn.
    g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(lista, i));
    todos.push_back(monitor_a_json(monitor));
  }
  return Json::lista(std::move(todos));
}

}  // namespace velmor::shell::pantalla
