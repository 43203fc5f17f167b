#include "desktop/recargar_y_volver.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <string_view>

#include "config/ajustes.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

enum class Paso { recargar, recargar_sin_cache, atras, adelante };

struct Atajo {
  const char* teclas;
  Paso paso;
};

constexpr std::array<Atajo, 5> atajos = {{
    {"F5", Paso::recargar},
    {"<Control>r", Paso::recargar},
    {"<Control><Shift>r", Paso::recargar_sin_cache},
    {"<Alt>Left", Paso::atras},
    {"<Alt>Right", Paso::adelante},
}};

// The mouse's side buttons, as X11 and Wayland number them.
constexpr guint boton_atras = 8;
constexpr guint boton_adelante = 9;

// The launch page only ever stands in for the application while it cannot be reached, so
// going back or forward passes over it: it would only probe and hand over again.
bool es_de_la_casa(WebKitBackForwardListItem* entrada) {
  const char* uri = webkit_back_forward_list_item_get_uri(entrada);
  return uri != nullptr && std::string_view(uri).starts_with(config::origen_privado);
}

void ir(WebKitWebView* vista, int sentido) {
  WebKitBackForwardList* lista = webkit_web_view_get_back_forward_list(vista);
  for (int paso = sentido;; paso += sentido) {
    WebKitBackForwardListItem* entrada = webkit_back_forward_list_get_nth_item(lista, paso);
    if (entrada == nullptr)
      return;
    if (!es_de_la_casa(entrada)) {
      webkit_web_view_go_to_back_forward_list_item(vista, entrada);
      return;
    }
  }
}

void dar(WebKitWebView* vista, Paso paso) {
  switch (paso) {
    case Paso::recargar:
      webkit_web_view_reload(vista);
      break;
    case Paso::recargar_sin_cache:
      webkit_web_view_reload_bypass_cache(vista);
      break;
    case Paso::atras:
      ir(vista, -1);
      break;
    case Paso::adelante:
      ir(vista, 1);
      break;
  }
}

gboolean al_pulsar(GtkWidget* /*ventana*/, GVariant* argumentos, gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  dar(registro->vista, static_cast<Paso>(g_variant_get_int32(argumentos)));
  return TRUE;
}

void al_pulsar_boton(GtkGestureClick* gesto, gint /*veces*/, gdouble /*x*/, gdouble /*y*/,
                     gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  const guint boton = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesto));
  if (boton != boton_atras && boton != boton_adelante)
    return;
  gtk_gesture_set_state(GTK_GESTURE(gesto), GTK_EVENT_SEQUENCE_CLAIMED);
  dar(registro->vista, boton == boton_atras ? Paso::atras : Paso::adelante);
}

}  // namespace

void recargar_y_volver(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  // Before the page: a page that takes every key (or a page that hangs) must not keep the user
  // from leaving it.
  GtkEventController* teclas = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(teclas, GTK_PHASE_CAPTURE);
  for (const Atajo& atajo : atajos) {
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(teclas),
        gtk_shortcut_new_with_arguments(gtk_shortcut_trigger_parse_string(atajo.teclas),
                                        gtk_callback_action_new(al_pulsar, &registro, nullptr), "i",
                                        static_cast<gint32>(atajo.paso)));
  }
  gtk_widget_add_controller(GTK_WIDGET(registro.ventana), teclas);

  GtkGesture* botones = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(botones), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(botones), GTK_PHASE_CAPTURE);
  registro.conexiones.push_back(shell::conectar(botones, "pressed", al_pulsar_boton, &registro));
  gtk_widget_add_controller(GTK_WIDGET(registro.vista), GTK_EVENT_CONTROLLER(botones));
}

}  // namespace velmor::desktop
