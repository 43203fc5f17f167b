/*
 * Feeds a PrimerClic with what one window hears, and stops the button events it claims. Two
 * handlers share that state: one follows the window's is-active property, the other sees the
 * events aimed at the web view and returns PrimerClic's verdict, where TRUE ends the event's
 * propagation. Motion and keys only update the state and always go on to the page.
 */
#include "desktop/activacion.hpp"

#include <gtk/gtk.h>

#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

struct Activacion {
  GtkWindow* ventana = nullptr;
  PrimerClic primer_clic;
};

void al_cambiar_la_activacion(GObject* ventana, GParamSpec* /*propiedad*/, gpointer datos) {
  auto* activacion = static_cast<Activacion*>(datos);
  if (gtk_window_is_active(GTK_WINDOW(ventana))) {
    // Must be the same microsecond clock that al_recibir passes for presses, since PrimerClic
    // subtracts one from the other: a press 50,000 after activation is within its margin, one
    // 150,000 after is not.
    activacion->primer_clic.al_activarse(g_get_monotonic_time());
  } else {
    activacion->primer_clic.al_desactivarse();
  }
}

gboolean al_recibir(GtkEventControllerLegacy* /*controlador*/, GdkEvent* evento, gpointer datos) {
  auto* activacion = static_cast<Activacion*>(datos);
  PrimerClic& primer_clic = activacion->primer_clic;
  switch (gdk_event_get_event_type(evento)) {
    case GDK_MOTION_NOTIFY:
      primer_clic.al_moverse();
      return FALSE;
    case GDK_KEY_PRESS:
      primer_clic.al_teclear();
      return FALSE;
    case GDK_BUTTON_PRESS:
      return primer_clic.al_pulsar(gdk_button_event_get_button(evento),
                                   gtk_window_is_active(activacion->ventana),
                                   g_get_monotonic_time());
    case GDK_BUTTON_RELEASE:
      return primer_clic.al_soltar(gdk_button_event_get_button(evento));
    default:
      return FALSE;
  }
}

}  // namespace

void primer_clic_solo_activa(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  auto* activacion = new Activacion{registro.ventana};
  // On the web view and in the capture phase: the events reach this before any of WebKit's
  // own controllers, and only those aimed at the web view do.
  GtkEventController* controlador = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(controlador, GTK_PHASE_CAPTURE);
  // The controller owns the state and deletes it when it is itself destroyed; both handlers only
  // borrow the pointer.
  g_object_set_data_full(G_OBJECT(controlador), "velmor-activacion", activacion,
                         [](gpointer datos) { delete static_cast<Activacion*>(datos); });
  g_signal_connect(controlador, "event", G_CALLBACK(al_recibir), activacion);
  gtk_widget_add_controller(GTK_WIDGET(registro.vista), controlador);
  registro.conexiones.push_back(
      shell::conectar(registro.ventana, "notify::is-active", al_cambiar_la_activacion, activacion));
}

}  // namespace velmor::desktop
