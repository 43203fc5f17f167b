// The window facility: what a page may ask about its window. Every command takes an optional
// `label` (the window's label; the calling window when absent).
//
// Sizes and positions are physical pixels: GTK's logical pixels times the scale factor, which
// `scale_factor` answers. "Inner" is the web view's area — the window's content without its
// menu bar, which is what a page can draw on; "outer" is the whole window with the frame the
// window manager draws, when it draws one. Positions are screen coordinates of the top-left
// corner; on a windowing system that keeps them from applications (Wayland) the position
// queries, `cursor_position` and `primary_monitor` are rejected and say why.
//
//   get_all_windows            → [label]
//   scale_factor               → integer
//   inner_position, outer_position → {x, y}
//   inner_size, outer_size     → {width, height}
//   is_fullscreen, is_minimized, is_maximized, is_focused, is_decorated, is_resizable,
//   is_maximizable (resizable, and a window manager that maximises), is_minimizable (a window
//   manager that minimises), is_closable (GTK's deletable), is_visible (shown and not
//   minimised), is_enabled (GTK's sensitive)             → boolean
//   title                      → string
//   current_monitor            → monitor | null;  primary_monitor → monitor
//   monitor_from_point {x, y}  → monitor | null (physical coordinates)
//   available_monitors         → [monitor]
//   cursor_position            → {x, y}
//   theme                      → "dark" | "light", as GTK's settings make it draw
//   is_always_on_top           → boolean, as the window manager reports it
//   activity_name, scene_identifier → rejected: iOS and visionOS notions
//   internal_toggle_maximize   → null; maximises or restores the window (rejected when it is
//                                not resizable or no window manager maximises it)
//
// A monitor is {name, position, size, workArea, scaleFactor}.
#include <string>
#include <vector>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/facultades/pantalla.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

class FacultadDeVentanas final : public Facultad {
 public:
  std::string_view nombre() const override { return "window"; }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeVentanas>(*this, tabla, comando, argumentos, llamada);
  }

 private:
  static expected<RegistroDeVentana*, Error> destino(const Argumentos& args,
                                                     ContextoDeLlamada& llamada) {
    return ventana_de_la_llamada(args, llamada, "window");
  }

  template <class Pregunta>
  static ResultadoDeComando sobre(const Argumentos& args, ContextoDeLlamada& llamada,
                                  Pregunta pregunta) {
    VELMOR_TOMAR(registro, destino(args, llamada));
    return pregunta(*registro);
  }

  static bool estado(RegistroDeVentana& r, GdkToplevelState bandera) {
    GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(r.ventana));
    return superficie != nullptr && GDK_IS_TOPLEVEL(superficie) &&
           (gdk_toplevel_get_state(GDK_TOPLEVEL(superficie)) & bandera) != 0;
  }

  ResultadoDeComando todas(const Argumentos&, ContextoDeLlamada& llamada) {
    std::vector<Json> etiquetas;
    for (const auto& [etiqueta, registro] : llamada.nucleo.ventanas()) {
      if (!registro->liberada)
        etiquetas.push_back(Json::texto(etiqueta));
    }
    return Json::lista(std::move(etiquetas));
  }

  ResultadoDeComando factor_de_escala(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      return Json::entero(pantalla::escala(GTK_WIDGET(r.ventana)));
    });
  }

  ResultadoDeComando posicion_interior(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      VELMOR_TOMAR(origen, pantalla::origen_de_la_ventana(r.ventana));
      const auto dentro = pantalla::posicion_en_la_ventana(GTK_WIDGET(r.vista), r.ventana);
      return pantalla::a_json(pantalla::Punto{origen.x + dentro.x, origen.y + dentro.y});
    });
  }

  ResultadoDeComando posicion_exterior(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      VELMOR_TOMAR(origen, pantalla::origen_de_la_ventana(r.ventana));
      const auto marco = pantalla::marco_del_gestor(r.ventana);
      return pantalla::a_json(pantalla::Punto{origen.x - marco.izquierda, origen.y - marco.arriba});
    });
  }

  ResultadoDeComando tamano_interior(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      return pantalla::a_json(pantalla::tamano_fisico(GTK_WIDGET(r.vista)));
    });
  }

  ResultadoDeComando tamano_exterior(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      auto tamano = pantalla::tamano_fisico(GTK_WIDGET(r.ventana));
      const auto marco = pantalla::marco_del_gestor(r.ventana);
      tamano.ancho += marco.izquierda + marco.derecha;
      tamano.alto += marco.arriba + marco.abajo;
      return pantalla::a_json(tamano);
    });
  }

  template <bool (*Leer)(RegistroDeVentana&)>
  ResultadoDeComando booleano(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      return Json::booleano(Leer(r));
    });
  }

  static bool pantalla_completa(RegistroDeVentana& r) {
    return gtk_window_is_fullscreen(r.ventana);
  }
  static bool minimizada(RegistroDeVentana& r) { return estado(r, GDK_TOPLEVEL_STATE_MINIMIZED); }
  static bool maximizada(RegistroDeVentana& r) { return gtk_window_is_maximized(r.ventana); }
  static bool activa(RegistroDeVentana& r) { return gtk_window_is_active(r.ventana); }
  static bool decorada(RegistroDeVentana& r) { return gtk_window_get_decorated(r.ventana); }
  static bool redimensionable(RegistroDeVentana& r) { return gtk_window_get_resizable(r.ventana); }
  static bool maximizable(RegistroDeVentana& r) {
    return redimensionable(r) && pantalla::el_gestor_sabe(r.ventana, pantalla::Gestion::maximizar);
  }
  static bool minimizable(RegistroDeVentana& r) {
    return pantalla::el_gestor_sabe(r.ventana, pantalla::Gestion::minimizar);
  }
  static bool cerrable(RegistroDeVentana& r) { return gtk_window_get_deletable(r.ventana); }
  static bool visible(RegistroDeVentana& r) {
    return gtk_widget_get_visible(GTK_WIDGET(r.ventana)) && !minimizada(r);
  }
  static bool habilitada(RegistroDeVentana& r) {
    return gtk_widget_get_sensitive(GTK_WIDGET(r.ventana));
  }

  ResultadoDeComando titulo(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      const char* texto = gtk_window_get_title(r.ventana);
      return Json::texto(texto == nullptr ? "" : texto);
    });
  }

  ResultadoDeComando monitor_actual(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      GdkMonitor* monitor = pantalla::monitor_de_la_ventana(r.ventana);
      return monitor == nullptr ? Json::nulo() : pantalla::monitor_a_json(monitor);
    });
  }

  ResultadoDeComando monitor_principal(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      VELMOR_TOMAR(monitor,
                   pantalla::monitor_principal(gtk_widget_get_display(GTK_WIDGET(r.ventana))));
      return pantalla::monitor_a_json(monitor);
    });
  }

  ResultadoDeComando monitor_en_punto(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(x, args.entero("x", INT32_MIN, INT32_MAX));
    VELMOR_TOMAR(y, args.entero("y", INT32_MIN, INT32_MAX));
    return sobre(args, llamada, [x, y](RegistroDeVentana& r) -> ResultadoDeComando {
      GdkMonitor* monitor = pantalla::monitor_en(gtk_widget_get_display(GTK_WIDGET(r.ventana)),
                                                 {static_cast<int>(x), static_cast<int>(y)});
      return monitor == nullptr ? Json::nulo() : pantalla::monitor_a_json(monitor);
    });
  }

  ResultadoDeComando monitores(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      return pantalla::monitores(gtk_widget_get_display(GTK_WIDGET(r.ventana)));
    });
  }

  ResultadoDeComando puntero(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      VELMOR_TOMAR(punto,
                   pantalla::posicion_del_puntero(gtk_widget_get_display(GTK_WIDGET(r.ventana))));
      return pantalla::a_json(punto);
    });
  }

  ResultadoDeComando tema(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      GtkSettings* ajustes = gtk_widget_get_settings(GTK_WIDGET(r.ventana));
      gboolean oscuro = FALSE;
      g_autofree char* nombre = nullptr;
      g_object_get(ajustes, "gtk-application-prefer-dark-theme", &oscuro, "gtk-theme-name", &nombre,
                   nullptr);
      // A theme's dark variant is named "<theme>-dark" or "<theme>:dark".
      const std::string_view tema = nombre == nullptr ? "" : nombre;
      const bool variante_oscura = tema.ends_with("-dark") || tema.ends_with(":dark");
      return Json::texto(oscuro || variante_oscura ? "dark" : "light");
    });
  }

  ResultadoDeComando encima(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      VELMOR_TOMAR(arriba, pantalla::siempre_encima(r.ventana));
      return Json::booleano(arriba);
    });
  }

  ResultadoDeComando actividad(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "windows have no activity name outside iOS");
  }

  ResultadoDeComando escena(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "windows have no scene identifier outside iOS and visionOS");
  }

  ResultadoDeComando alternar_maximizado(const Argumentos& args, ContextoDeLlamada& llamada) {
    return sobre(args, llamada, [](RegistroDeVentana& r) -> ResultadoDeComando {
      if (!gtk_window_get_resizable(r.ventana)) {
        return unexpected(std::string("the window is not resizable, so it does not maximize"));
      }
      // GTK would only note the wish; with nobody to act on it, nothing would change.
      if (!pantalla::el_gestor_sabe(r.ventana, pantalla::Gestion::maximizar)) {
        return unexpected(
            std::string("no window manager on this display maximizes windows, so the window "
                        "cannot be maximized or restored"));
      }
      if (gtk_window_is_maximized(r.ventana)) {
        gtk_window_unmaximize(r.ventana);
      } else {
        gtk_window_maximize(r.ventana);
      }
      return Json::nulo();
    });
  }

  static const TablaDeComandos<FacultadDeVentanas, config::comandos::Window> tabla;
};

using V = FacultadDeVentanas;
using C = config::comandos::Window;
const TablaDeComandos<V, C> V::tabla = {{
    {C::get_all_windows, &V::todas},
    {C::scale_factor, &V::factor_de_escala},
    {C::inner_position, &V::posicion_interior},
    {C::outer_position, &V::posicion_exterior},
    {C::inner_size, &V::tamano_interior},
    {C::outer_size, &V::tamano_exterior},
    {C::is_fullscreen, &V::booleano<&V::pantalla_completa>},
    {C::is_minimized, &V::booleano<&V::minimizada>},
    {C::is_maximized, &V::booleano<&V::maximizada>},
    {C::is_focused, &V::booleano<&V::activa>},
    {C::is_decorated, &V::booleano<&V::decorada>},
    {C::is_resizable, &V::booleano<&V::redimensionable>},
    {C::is_maximizable, &V::booleano<&V::maximizable>},
    {C::is_minimizable, &V::booleano<&V::minimizable>},
    {C::is_closable, &V::booleano<&V::cerrable>},
    {C::is_visible, &V::booleano<&V::visible>},
    {C::is_enabled, &V::booleano<&V::habilitada>},
    {C::title, &V::titulo},
    {C::current_monitor, &V::monitor_actual},
    {C::primary_monitor, &V::monitor_principal},
    {C::monitor_from_point, &V::monitor_en_punto},
    {C::available_monitors, &V::monitores},
    {C::cursor_position, &V::puntero},
    {C::theme, &V::tema},
    {C::is_always_on_top, &V::encima},
    {C::activity_name, &V::actividad},
    {C::scene_identifier, &V::escena},
    {C::internal_toggle_maximize, &V::alternar_maximizado},
}};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_ventanas() {
  return std::make_unique<FacultadDeVentanas>();
}

}  // namespace velmor::shell
