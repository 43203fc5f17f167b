#include "shell/acerca_de.hpp"

#include <string>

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

// GNOME's spacing for a window of this kind: the icon and the two lines centred, 18 px between
// the icon and the name, 6 px between the name and the version, and the window as tall as that
// and no taller. The icon is clipped to the rounded tile the launch page shows.
constexpr const char* estilo =
    ".velmor-acerca-de { padding: 32px 48px 36px; }\n"
    ".velmor-acerca-de .velmor-icono { border-radius: 28px; }\n"
    ".velmor-acerca-de .velmor-nombre { font-weight: 800; font-size: 20pt; }\n";

void instalar_estilo(GdkDisplay* pantalla) {
  static GdkDisplay* instalado = nullptr;
  if (pantalla == nullptr || pantalla == instalado)
    return;
  instalado = pantalla;
  auto proveedor = Ref<GtkCssProvider>::adoptar(gtk_css_provider_new());
#if GTK_CHECK_VERSION(4, 12, 0)
  gtk_css_provider_load_from_string(proveedor.get(), estilo);
#else
  gtk_css_provider_load_from_data(proveedor.get(), estilo, -1);
#endif
  gtk_style_context_add_provider_for_display(pantalla, GTK_STYLE_PROVIDER(proveedor.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkShortcut* atajo_de(ElementoEstandar elemento, GtkShortcutAction* accion) {
  const std::string acelerador = acelerador_gtk(fila_de(elemento).atajo);
  return gtk_shortcut_new(gtk_shortcut_trigger_parse_string(acelerador.c_str()), accion);
}

GtkWindow* crear(Nucleo& nucleo) {
  const DatosDeAcercaDe datos = datos_de_acerca_de(nucleo.contexto());
  // A dialog to readers, which say its name, then its description: the name and version.
  auto* ventana = GTK_WINDOW(
      g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  const std::string titulo = "About " + datos.nombre;
  gtk_window_set_title(ventana, titulo.c_str());
  gtk_window_set_resizable(ventana, FALSE);
  gtk_window_set_hide_on_close(ventana, TRUE);
  const std::string descripcion = datos.nombre + " " + datos.version;
  gtk_accessible_update_property(GTK_ACCESSIBLE(ventana), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 descripcion.c_str(), -1);
  instalar_estilo(gtk_widget_get_display(GTK_WIDGET(ventana)));

  GtkWidget* contenido = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(contenido, "velmor-acerca-de");
  // The icon says nothing the name does not: left out of what is read.
  GtkWidget* icono =
      GTK_WIDGET(g_object_new(GTK_TYPE_IMAGE, "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION,
                              "icon-name", datos.icono.c_str(), "pixel-size", 128, nullptr));
  gtk_widget_add_css_class(icono, "velmor-icono");
  gtk_widget_set_overflow(icono, GTK_OVERFLOW_HIDDEN);
  gtk_widget_set_halign(icono, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(contenido), icono);
  // Plain labels: not selectable, so nothing in the window takes a caret or looks editable.
  GtkWidget* nombre = gtk_label_new(datos.nombre.c_str());
  gtk_widget_add_css_class(nombre, "velmor-nombre");
  gtk_widget_set_margin_top(nombre, 18);
  gtk_box_append(GTK_BOX(contenido), nombre);
  GtkWidget* version = gtk_label_new(datos.version.c_str());
  gtk_widget_add_css_class(version, "dim-label");
  gtk_widget_set_margin_top(version, 6);
  gtk_box_append(GTK_BOX(contenido), version);
  gtk_window_set_child(ventana, contenido);
  // The title bar GNOME's dialogs have, with its close button: the one control here, where
  // the keyboard finds it.
  gtk_window_set_titlebar(ventana, gtk_header_bar_new());

  // The window is not one of the application's (the menu's commands would look for a web
  // view in it), so it answers the keys of a window itself: Escape and Close Window's close
  // it, Quit's quits as it does everywhere.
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
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(teclas),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType{}),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(GTK_WIDGET(ventana), teclas);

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
