#include "shell/acerca_de.hpp"

#include "shell/nucleo.hpp"
#include "shell/vocabulario_del_menu.hpp"

namespace velmor::shell {
namespace {

// The window, kept by the application for as long as both exist.
constexpr const char* clave_de_la_ventana = "velmor-acerca-de";

struct Recuerdo {
  GtkWindow* ventana = nullptr;  // a weak pointer

  ~Recuerdo() {
    if (ventana != nullptr)
      g_object_remove_weak_pointer(G_OBJECT(ventana), reinterpret_cast<gpointer*>(&ventana));
  }
};

void quitar_las_selecciones(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget) && gtk_label_get_selectable(GTK_LABEL(widget)))
    gtk_label_select_region(GTK_LABEL(widget), 0, 0);
  for (GtkWidget* hijo = gtk_widget_get_first_child(widget); hijo != nullptr;
       hijo = gtk_widget_get_next_sibling(hijo)) {
    quitar_las_selecciones(hijo);
  }
}

void deseleccionar_luego(GtkWidget* ventana) {
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer datos) -> gboolean {
        quitar_las_selecciones(static_cast<GtkWidget*>(datos));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(ventana), g_object_unref);
}

void al_mapear(GtkWidget* ventana, gpointer /*datos*/) {
  deseleccionar_luego(ventana);
}

void al_cambiar_el_foco(GtkWidget* ventana, GParamSpec* /*propiedad*/, gpointer /*datos*/) {
  if (!gtk_widget_get_mapped(ventana))
    return;
  deseleccionar_luego(ventana);
  g_signal_handlers_disconnect_by_func(ventana, reinterpret_cast<gpointer>(al_cambiar_el_foco),
                                       nullptr);
}

GtkShortcut* atajo_de(ElementoEstandar elemento, GtkShortcutAction* accion) {
  const std::string acelerador = acelerador_gtk(fila_de(elemento).atajo);
  return gtk_shortcut_new(gtk_shortcut_trigger_parse_string(acelerador.c_str()), accion);
}

GtkWindow* crear(Nucleo& nucleo) {
  const DatosDeAcercaDe datos = datos_de_acerca_de(nucleo.contexto());
  GtkAboutDialog* dialogo = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  gtk_about_dialog_set_program_name(dialogo, datos.nombre.c_str());
  gtk_about_dialog_set_version(dialogo, datos.version.c_str());
  gtk_about_dialog_set_logo_icon_name(dialogo, datos.icono.c_str());
  GtkWindow* ventana = GTK_WINDOW(dialogo);
  gtk_window_set_hide_on_close(ventana, TRUE);

  // The window is not one of the application's (the menu's commands would look for a web
  // view in it), so it answers the two keys of a window itself: Close Window's closes it,
  // Quit's quits as it does everywhere. Escape closes it already.
  GtkEventController* teclas = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(teclas),
      atajo_de(ElementoEstandar::cerrar_ventana,
               gtk_callback_action_new(
                   [](GtkWidget* w, GVariant*, gpointer) -> gboolean {
                     gtk_window_close(GTK_WINDOW(w));
                     return TRUE;
                   },
                   nullptr, nullptr)));
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(teclas),
      atajo_de(ElementoEstandar::salir, gtk_callback_action_new(
                                            [](GtkWidget*, GVariant*, gpointer n) -> gboolean {
                                              static_cast<Nucleo*>(n)->salir_ahora();
                                              return TRUE;
                                            },
                                            &nucleo, nullptr)));
  gtk_widget_add_controller(GTK_WIDGET(ventana), teclas);

  // GTK gives a new window's focus to its first focusable widget, here the selectable
  // program name, and selects the whole of it. Nothing should start selected: once the
  // window is shown and has its focus, every selection in it is cleared (the labels stay
  // selectable, and Tab still reaches them).
  g_signal_connect(ventana, "map", G_CALLBACK(al_mapear), nullptr);
  g_signal_connect(ventana, "notify::focus-widget", G_CALLBACK(al_cambiar_el_foco), nullptr);
  return ventana;
}

}  // namespace

DatosDeAcercaDe datos_de_acerca_de(const ContextoDeAplicacion& contexto) {
  return DatosDeAcercaDe{
      .nombre = contexto.identidad.nombre,
      .version = contexto.identidad.version.texto,
      .icono = contexto.ajustes.identificador,
  };
}

void mostrar_acerca_de(Nucleo& nucleo, GtkWindow* sobre) {
  GObject* aplicacion = G_OBJECT(nucleo.aplicacion());
  auto* recuerdo = static_cast<Recuerdo*>(g_object_get_data(aplicacion, clave_de_la_ventana));
  if (recuerdo == nullptr) {
    recuerdo = new Recuerdo;
    g_object_set_data_full(aplicacion, clave_de_la_ventana, recuerdo,
                           [](gpointer datos) { delete static_cast<Recuerdo*>(datos); });
  }
  if (recuerdo->ventana == nullptr) {
    recuerdo->ventana = crear(nucleo);
    g_object_add_weak_pointer(G_OBJECT(recuerdo->ventana),
                              reinterpret_cast<gpointer*>(&recuerdo->ventana));
  }
  if (sobre != nullptr)
    gtk_window_set_transient_for(recuerdo->ventana, sobre);
  gtk_window_present(recuerdo->ventana);
}

}  // namespace velmor::shell
